#version 440

// Textured scene parts: each texel times its vertex's premultiplied colour, toned.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 color;

layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vColor;
layout(location = 2) out vec2 vPos;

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

out gl_PerVertex { vec4 gl_Position; };

void main() {
    vTexCoord = texCoord;
    vColor = color;
    vPos = position.xy;
    gl_Position = qt_Matrix * position;
}
