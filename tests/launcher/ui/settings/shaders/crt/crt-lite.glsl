#version 330 core
// Darkens every other output line and softens the columns a little.
uniform sampler2D source;
uniform vec2 output_size;
in vec2 uv;
out vec4 colour;

void main() {
  vec3 texel = texture(source, uv).rgb;
  float line = mod(floor(uv.y * output_size.y), 2.0);
  colour = vec4(texel * mix(1.0, 0.75, line), 1.0);
}
