#version 440

layout(location = 0) in vec2 vLocal;
// x, y: half extents (a box), or half length and radius (a capsule); z: the kind (0 box with
// its gradient along x, 1 capsule, 2 box with its gradient along y); w: a coverage factor.
layout(location = 1) in vec4 vParams;
layout(location = 2) in vec4 vColorA;
layout(location = 3) in vec4 vColorB;
layout(location = 4) in vec2 vPos;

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

// How much of a one-pixel span around l lies within [-e, e] (a box filter).
float cover(float l, float e) {
    return clamp(min(l + 0.5, e) - max(l - 0.5, -e), 0.0, 1.0);
}

void main() {
    float c;
    float g;
    if (vParams.z < 0.5) {
        c = cover(vLocal.x, vParams.x) * cover(vLocal.y, vParams.y);
        g = (vLocal.x + vParams.x) / max(2.0 * vParams.x, 1e-6);
    } else if (vParams.z < 1.5) {
        float d = length(vec2(max(abs(vLocal.x) - vParams.x, 0.0), vLocal.y));
        c = clamp(vParams.y - d + 0.5, 0.0, 1.0);
        g = (vLocal.x + vParams.x) / max(2.0 * vParams.x, 1e-6);
    } else {
        c = cover(vLocal.x, vParams.x) * cover(vLocal.y, vParams.y);
        g = (vLocal.y + vParams.y) / max(2.0 * vParams.y, 1e-6);
    }
    fragColor = tone(mix(vColorA, vColorB, clamp(g, 0.0, 1.0)), vPos) * (c * vParams.w * qt_Opacity);
}
