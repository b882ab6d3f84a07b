#version 440
// A picture cropped to cover its box, with round corners drawn straight from a distance
// field, so no offscreen layer is needed per card. A card's caption shade (black from clear
// at its top to `shadeAlpha` at the bottom, in a rounded box `shadeHeight` high at the foot)
// and its border ring (`borderWidth` inside the edge) are laid on in the same pass, which
// spares each card two blended layers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 crop;  // x, y, width, height of the shown part, in texture coordinates
    vec2 box;   // the item's size in pixels
    float radius;
    float shadeHeight;
    float shadeAlpha;
    float borderWidth;
    vec4 borderTint;  // premultiplied
};
layout(binding = 1) uniform sampler2D source;

float roundBox(vec2 p, vec2 size, float r) {
    vec2 q = abs(p - size * 0.5) - (size * 0.5 - vec2(r));
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 p = qt_TexCoord0 * box;
    float d = roundBox(p, box, radius);
    float inside = clamp(0.5 - d, 0.0, 1.0);
    vec4 colour = texture(source, crop.xy + qt_TexCoord0 * crop.zw);
    if (shadeHeight > 0.0) {
        vec2 s = p - vec2(0.0, box.y - shadeHeight);
        float cover = clamp(0.5 - roundBox(s, vec2(box.x, shadeHeight), min(radius, shadeHeight * 0.5)), 0.0, 1.0);
        float a = shadeAlpha * clamp(s.y / shadeHeight, 0.0, 1.0) * cover;
        colour = colour * (1.0 - a) + vec4(0.0, 0.0, 0.0, a);
    }
    if (borderWidth > 0.0) {
        float ring = 1.0 - clamp(0.5 - (d + borderWidth), 0.0, 1.0);
        colour = colour * (1.0 - borderTint.a * ring) + borderTint * ring;
    }
    fragColor = colour * inside * qt_Opacity;
}
