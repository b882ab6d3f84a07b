#version 440

// Textured scene parts: each texel times its vertex's premultiplied colour.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 color;

layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

out gl_PerVertex { vec4 gl_Position; };

void main() {
    vTexCoord = texCoord;
    vColor = color * qt_Opacity;
    gl_Position = qt_Matrix * position;
}
