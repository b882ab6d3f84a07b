#version 440

// Anti-aliased boxes and capsules (rectangles, lines, discs) as one quad each: the fragment
// works out its coverage from where it lies in the shape's own frame.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 local;
layout(location = 2) in vec4 params;
layout(location = 3) in vec4 colorA;
layout(location = 4) in vec4 colorB;

layout(location = 0) out vec2 vLocal;
layout(location = 1) out vec4 vParams;
layout(location = 2) out vec4 vColorA;
layout(location = 3) out vec4 vColorB;
layout(location = 4) out vec2 vPos;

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
    vLocal = local;
    vParams = params;
    vColorA = colorA;
    vColorB = colorB;
    vPos = position.xy;
    gl_Position = qt_Matrix * position;
}
