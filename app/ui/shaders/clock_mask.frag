#version 440
// The clock's digit row through a vertical gradient in source-in mode: the ink (white) at the
// top, the ink mixed 45 % toward the deep accent at the bottom, kept where the row has letters.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 deep;  // rgb of the deep accent, not premultiplied
    float fade;  // the colon's dimming; 1 for the digits
    vec4 ink;  // rgb of the ink, not premultiplied
};
layout(binding = 1) uniform sampler2D source;

void main() {
    float covered = texture(source, qt_TexCoord0).a;
    vec3 bottom = mix(ink.rgb, deep.rgb, 0.45);
    vec3 colour = mix(ink.rgb, bottom, qt_TexCoord0.y);
    fragColor = vec4(colour, 1.0) * covered * qt_Opacity * fade;
}
