#version 440
// The glow ring's shape, drawn once per size into a texture: the soft band (a 7-px stroke
// under a Gaussian blur, in closed form across the outline) in red and the sharp line in
// green, both centred on the panel's rounded outline and already at their alphas. Opaque, so
// the texture keeps the two figures as written.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 box;  // the item's size in px
    float margin;
    float radius;
    float bandWidth;
    float bandSigma;
    float bandAlpha;
    float lineWidth;
    float lineAlpha;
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

void main() {
    vec2 panel = box - 2.0 * margin;
    vec2 p = qt_TexCoord0 * box - 0.5 * box;
    float r = min(radius, 0.5 * min(panel.x, panel.y));
    float d = roundBox(p, 0.5 * panel, r);

    float k = 0.70710678 / bandSigma;
    float h = 0.5 * bandWidth;
    float band = 0.5 * (erfApprox((d + h) * k) - erfApprox((d - h) * k));
    float line = clamp(0.5 * lineWidth + 0.5 - abs(d), 0.0, 1.0);
    fragColor = vec4(band * bandAlpha, line * lineAlpha, 0.0, 1.0);
}
