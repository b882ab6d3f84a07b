#version 440
// A soft round glow: the colour at its alpha in the centre, fading to transparent at half the
// box's shorter side. Colours interpolate unpremultiplied, like the kit's other gradients.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;  // rgb and alpha, not premultiplied
    vec2 box;   // the item's size in px
};

void main() {
    vec2 p = (qt_TexCoord0 - 0.5) * box;
    float t = clamp(length(p) / (0.5 * min(box.x, box.y)), 0.0, 1.0);
    vec4 c = mix(tint, vec4(0.0), t);
    fragColor = vec4(c.rgb * c.a, c.a) * qt_Opacity;
}
