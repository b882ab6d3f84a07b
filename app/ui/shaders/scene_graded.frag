#version 440

layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 vColor;
layout(location = 2) in vec2 vPos;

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


layout(binding = 1) uniform sampler2D source;

void main() {
    // The overlay per vertex: its colour in rgb, the share kept in alpha.
    vec4 t = texture(source, vTexCoord);
    fragColor = vec4(t.rgb * vColor.a + vColor.rgb * t.a, t.a) * qt_Opacity;
}
