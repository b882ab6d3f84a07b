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
    vec4 scanB;  // rows 4 and 5 of the scan lines, then unused, then the baked dimming
    vec4 shade;
    vec4 stops;
    vec4 vig;
    vec4 mapX;
    vec4 mapY;
};

// What lies over the scene, applied to a premultiplied fragment at item position `pos`: the
// scan lines (over moving parts only), then the dimming, the page-colour gradient and the
// vignette as one scale and one added colour. A prebaked texel has all of it, the dimming
// at the level it was baked with (scanB.w).
vec4 tone(vec4 p, vec2 pos) {
    if (prebaked < 0.5 && scanPeriod > 0.5) {
        int row = int(mod(floor(pos.y), scanPeriod));
        float s = row < 4 ? scanA[row] : scanB[row - 4];
        p.rgb *= 1.0 - s;
    }
    if (toneOn > 0.5) {
        vec2 q = vec2(dot(mapX.xy, pos) + mapX.z, dot(mapY.xy, pos) + mapY.z);
        float t = clamp(q.y / shade.w, 0.0, 1.0);
        float a = t < 0.5 ? mix(stops.x, stops.y, t * 2.0) : mix(stops.y, stops.z, t * 2.0 - 1.0);
        float v = mapX.w * clamp((length(q - vig.xy) / vig.z - vig.w) / (1.0 - vig.w), 0.0, 1.0);
        vec3 add = shade.rgb * (a * (1.0 - v));
        if (prebaked > 0.5) {
            // Baked with the dimming at scanB.w: scaled to the dimming now.
            float k = (1.0 - stops.w) / (1.0 - scanB.w);
            p.rgb = p.rgb * k + add * ((1.0 - k) * p.a);
        } else {
            p.rgb = p.rgb * ((1.0 - stops.w) * (1.0 - a) * (1.0 - v)) + add * p.a;
        }
    }
    return p;
}

layout(binding = 1) uniform sampler2D source;

void main() {
    fragColor = tone(texture(source, vTexCoord) * vColor, vPos) * qt_Opacity;
}
