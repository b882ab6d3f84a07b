#version 440
// The glow ring around a panel: its shape from the still texture (the band's alpha in red, the
// line's in green), coloured by the sweep colour of the vertex grid, the line over the band.
layout(location = 0) in vec2 vShape;
layout(location = 1) in vec4 vColor;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 c0;
    vec4 c1;
    vec4 c2;
    vec4 c3;
    vec4 c4;
    vec4 stops;
    vec2 box;
    float angle;
    vec2 origin;
    vec2 part;
};
layout(binding = 1) uniform sampler2D shape;

void main() {
    vec2 m = texture(shape, vShape).rg;
    vec4 sharp = vColor * m.g;
    vec4 glow = vColor * m.r;
    fragColor = (sharp + glow * (1.0 - sharp.a)) * qt_Opacity;
}
