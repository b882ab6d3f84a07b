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

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

out gl_PerVertex { vec4 gl_Position; };

void main() {
    vLocal = local;
    vParams = params;
    vColorA = colorA;
    vColorB = colorB;
    gl_Position = qt_Matrix * position;
}
