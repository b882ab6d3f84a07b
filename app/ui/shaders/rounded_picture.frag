#version 440
// A picture cropped to cover its box, with round corners drawn straight from a distance
// field, so no offscreen layer is needed per card.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 crop;  // x, y, width, height of the shown part, in texture coordinates
    vec2 box;   // the item's size in pixels
    float radius;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * box;
    vec2 q = abs(p - box * 0.5) - (box * 0.5 - vec2(radius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float inside = clamp(0.5 - d, 0.0, 1.0);
    vec4 colour = texture(source, crop.xy + qt_TexCoord0 * crop.zw);
    fragColor = colour * inside * qt_Opacity;
}
