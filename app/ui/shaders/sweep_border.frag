#version 440
// The date card's border ring: a rounded box filled with a sweep gradient of five colours
// about its centre, turned by `angle`. The card drawn over it leaves the ring at its edge.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 c0;  // the five colours, rgb and alpha, not premultiplied
    vec4 c1;
    vec4 c2;
    vec4 c3;
    vec4 c4;
    vec4 stops;  // the inner stops; the first is 0 and the last 1
    vec2 box;
    float radius;
    float angle;  // radians, clockwise on screen
};

float roundBox(vec2 p, vec2 half_, float r) {
    vec2 q = abs(p) - half_ + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec4 sweep(float f) {
    if (f < stops.x) return mix(c0, c1, f / stops.x);
    if (f < stops.y) return mix(c1, c2, (f - stops.x) / (stops.y - stops.x));
    if (f < stops.z) return mix(c2, c3, (f - stops.y) / (stops.z - stops.y));
    return mix(c3, c4, (f - stops.z) / (1.0 - stops.z));
}

void main() {
    vec2 p = qt_TexCoord0 * box - 0.5 * box;
    float r = min(radius, 0.5 * min(box.x, box.y));
    float cover = clamp(0.5 - roundBox(p, 0.5 * box, r), 0.0, 1.0);
    float f = fract((atan(p.y, p.x) - angle) / 6.28318531);
    vec4 c = sweep(f);
    fragColor = vec4(c.rgb * c.a, c.a) * cover * qt_Opacity;
}
