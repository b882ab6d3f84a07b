#version 440

layout(location = 0) in vec4 vColor;
layout(location = 1) in vec2 vPos;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The backdrop's overlay and the scan lines, worked out per fragment (scene_tone.h).
    float toneOn;
    float scanPeriod;
    float prebaked;
    vec4 scanA;
    vec4 scanB;
    vec4 shade;
    vec4 stops;
    vec4 vig;
    vec4 mapX;
    vec4 mapY;
};


void main() {
    fragColor = vColor * qt_Opacity;
}
