#version 440
// The glow ring's soft band across the outline, drawn once into a one-row texture: a 7-px
// stroke under a Gaussian blur, in closed form, at its alpha, from `margin` inside the outline
// (left) to `margin` outside it (right). Opaque, so the texture keeps the figure as written.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float margin;
    float bandWidth;
    float bandSigma;
    float bandAlpha;
};

float erfApprox(float x) {
    float x2 = x * x;
    float a = 0.147;
    return sign(x) * sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
}

void main() {
    float d = (qt_TexCoord0.x * 2.0 - 1.0) * margin;
    float k = 0.70710678 / bandSigma;
    float h = 0.5 * bandWidth;
    float band = 0.5 * (erfApprox((d + h) * k) - erfApprox((d - h) * k));
    fragColor = vec4(vec3(band * bandAlpha), 1.0);
}
