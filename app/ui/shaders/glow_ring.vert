#version 440
// The glow ring's colour per vertex of a fine grid: the turning sweep of five colours at the
// vertex's angle about the panel's centre, premultiplied. The colour changes slowly along the
// outline, so the grid carries it and no fragment works out an angle.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 vAt;
layout(location = 1) out vec4 vColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 c0;  // the five colours, rgb and alpha, not premultiplied
    vec4 c1;
    vec4 c2;
    vec4 c3;
    vec4 c4;
    vec4 stops;  // the inner stops; the first is 0 and the last 1
    vec2 box;    // the ring's size in px
    float margin;
    float radius;
    float angle;  // radians, clockwise on screen
    float lineWidth;
    float lineAlpha;
    vec2 origin;  // where this part of the ring starts, in px of the ring
    vec2 part;    // the part's size in px
};
out gl_PerVertex { vec4 gl_Position; };

vec4 sweep(float f) {
    if (f < stops.x) return mix(c0, c1, f / stops.x);
    if (f < stops.y) return mix(c1, c2, (f - stops.x) / (stops.y - stops.x));
    if (f < stops.z) return mix(c2, c3, (f - stops.y) / (stops.z - stops.y));
    return mix(c3, c4, (f - stops.z) / (1.0 - stops.z));
}

void main() {
    vec2 p = origin + qt_MultiTexCoord0 * part - 0.5 * box;
    vec4 c = sweep(fract((atan(p.y, p.x) - angle) / 6.28318531));
    vColor = vec4(c.rgb * c.a, c.a);
    vAt = p;
    gl_Position = qt_Matrix * qt_Vertex;
}
