#version 440
// The clock's seconds bar in one pass: the white track, the fill from the start edge with its
// accent gradient, the fill's shadow (a Gaussian box blur in closed form) and the bar's
// rounded clip, all anti-aliased.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 accent;  // rgb, not premultiplied
    vec4 deep;
    vec2 box;     // the bar's size in px
    float fill;   // the filled fraction
    float rtl;    // 1: the fill starts at the right edge
    float radius;
    float sigma;  // the shadow's blur
    float shadowAlpha;
};

float erfApprox(float x) {
    float x2 = x * x;
    float a = 0.147;
    return sign(x) * sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
}

// The Gaussian's integral over [lo, hi], seen from x.
float spread(float x, float lo, float hi, float s) {
    float k = 0.70710678 / s;
    return 0.5 * (erfApprox((hi - x) * k) - erfApprox((lo - x) * k));
}

float roundBox(vec2 p, vec2 half_, float r) {
    vec2 q = abs(p) - half_ + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 px = qt_TexCoord0 * box;
    float r = min(radius, 0.5 * min(box.x, box.y));
    float clip = clamp(0.5 - roundBox(px - 0.5 * box, 0.5 * box, r), 0.0, 1.0);

    float width = fill * box.x;
    float x0 = rtl > 0.5 ? box.x - width : 0.0;
    float x1 = x0 + width;

    vec4 c = vec4(0.12);  // white at 0.12, premultiplied
    float shade = shadowAlpha * spread(px.x, x0, x1, sigma) * spread(px.y, 0.0, box.y, sigma);
    c = vec4(accent.rgb, 1.0) * shade + c * (1.0 - shade);
    float cover = clamp(min(px.x - x0, x1 - px.x) + 0.5, 0.0, 1.0);
    float along = clamp((px.x - x0) / max(width, 1e-4), 0.0, 1.0);
    vec4 f = vec4(mix(accent.rgb, deep.rgb, along), 1.0) * cover;
    c = f + c * (1.0 - f.a);
    fragColor = c * clip * qt_Opacity;
}
