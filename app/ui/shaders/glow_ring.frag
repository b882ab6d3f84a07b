#version 440
// The glow ring around a panel: a soft band and a sharp line, both centred on the panel's
// rounded outline, the line over the band, coloured by the sweep colour of the vertex grid.
// The band's profile across the outline comes from the still one-row texture. The item
// reaches `margin` past the panel on every side, so the outer half of both strokes and the
// glow fit; it is drawn in parts around the panel's inside, where neither reaches.
layout(location = 0) in vec2 vAt;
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
    float margin;
    float radius;
    float angle;
    float lineWidth;
    float lineAlpha;
    vec2 origin;
    vec2 part;
};
layout(binding = 1) uniform sampler2D band;

float roundBox(vec2 p, vec2 half_, float r) {
    vec2 q = abs(p) - half_ + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 panel = box - 2.0 * margin;
    float r = min(radius, 0.5 * min(panel.x, panel.y));
    float d = roundBox(vAt, 0.5 * panel, r);
    float soft = texture(band, vec2(clamp(0.5 + 0.5 * d / margin, 0.0, 1.0), 0.5)).r;
    float line = clamp(0.5 * lineWidth + 0.5 - abs(d), 0.0, 1.0) * lineAlpha;
    vec4 sharp = vColor * line;
    fragColor = (sharp + vColor * soft * (1.0 - sharp.a)) * qt_Opacity;
}
