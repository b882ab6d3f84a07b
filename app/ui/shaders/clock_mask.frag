#version 440
// The clock's digit row through a vertical gradient in source-in mode: white at the top, white
// mixed 45 % toward the deep accent at the bottom, kept where the row has ink.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 deep;  // rgb of the deep accent, not premultiplied
    float fade;  // the colon's dimming; 1 for the digits
};
layout(binding = 1) uniform sampler2D source;

void main() {
    float ink = texture(source, qt_TexCoord0).a;
    vec3 bottom = mix(vec3(1.0), deep.rgb, 0.45);
    vec3 colour = mix(vec3(1.0), bottom, qt_TexCoord0.y);
    fragColor = vec4(colour, 1.0) * ink * qt_Opacity * fade;
}
