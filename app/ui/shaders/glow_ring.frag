#version 440
// The glow ring around a panel: a soft band and a sharp line centred on the panel's rounded
// outline, the line over the band, coloured by a turning sweep of five colours. The mesh
// covers the band only and carries the sweep's turn and the distance across the outline; the
// profile across it (line in red, band in green) comes from one still row.
layout(location = 0) in vec2 vSweepAcross;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float turn;
    vec4 c0;
    vec4 c1;
    vec4 c2;
    vec4 c3;
    vec4 c4;
    vec4 stops;
};
layout(binding = 1) uniform sampler2D profile;

vec4 sweep(float f) {
    if (f < stops.x) return mix(c0, c1, f / stops.x);
    if (f < stops.y) return mix(c1, c2, (f - stops.x) / (stops.y - stops.x));
    if (f < stops.z) return mix(c2, c3, (f - stops.y) / (stops.z - stops.y));
    return mix(c3, c4, (f - stops.z) / (1.0 - stops.z));
}

void main() {
    vec4 c = sweep(fract(vSweepAcross.x - turn));
    vec4 colour = vec4(c.rgb * c.a, c.a);
    vec2 p = texture(profile, vec2(vSweepAcross.y, 0.5)).rg;
    vec4 sharp = colour * p.r;
    fragColor = (sharp + colour * p.g * (1.0 - sharp.a)) * qt_Opacity;
}
