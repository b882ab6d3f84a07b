#version 440
// The glow ring's band mesh: the position, and the sweep's turn and the profile's coordinate,
// both interpolated.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 sweepAcross;
layout(location = 0) out vec2 vSweepAcross;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float turn;  // 0..1, clockwise on screen
    vec4 c0;     // the five colours, rgb and alpha, not premultiplied
    vec4 c1;
    vec4 c2;
    vec4 c3;
    vec4 c4;
    vec4 stops;  // the inner stops; the first is 0 and the last 1
};
out gl_PerVertex { vec4 gl_Position; };

void main() {
    vSweepAcross = sweepAcross;
    gl_Position = qt_Matrix * qt_Vertex;
}
