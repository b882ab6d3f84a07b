#version 440
// The glow ring around a panel: a soft band (a 7-px stroke under a Gaussian blur, in closed
// form across the outline) and a sharp line, both centred on the panel's rounded outline and
// coloured by a turning sweep of five colours. The item reaches `margin` past the panel on
// every side, so the outer half of both strokes and the glow fit. The layer is drawn in parts
// around the panel's inside, where neither reaches.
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
    vec2 box;    // the item's size in px
    float margin;
    float radius;
    float angle;  // radians, clockwise on screen
    float bandWidth;
    float bandSigma;
    float bandAlpha;
    float lineWidth;
    float lineAlpha;
    vec2 origin;  // where this part of the layer starts, in px of the layer
    vec2 part;    // the part's size in px
};

float erfApprox(float x) {
    float x2 = x * x;
    float a = 0.147;
    return sign(x) * sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
}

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
    vec2 panel = box - 2.0 * margin;
    vec2 p = origin + qt_TexCoord0 * part - 0.5 * box;
    float r = min(radius, 0.5 * min(panel.x, panel.y));
    float d = roundBox(p, 0.5 * panel, r);

    float k = 0.70710678 / bandSigma;
    float h = 0.5 * bandWidth;
    float band = 0.5 * (erfApprox((d + h) * k) - erfApprox((d - h) * k));
    float line = clamp(0.5 * lineWidth + 0.5 - abs(d), 0.0, 1.0);

    vec4 c = sweep(fract((atan(p.y, p.x) - angle) / 6.28318531));
    vec4 pre = vec4(c.rgb * c.a, c.a);
    vec4 glow = pre * band * bandAlpha;
    vec4 sharp = pre * line * lineAlpha;
    fragColor = (sharp + glow * (1.0 - sharp.a)) * qt_Opacity;
}
