#version 330 core
// Deliberately broken: an undeclared name and a missing semicolon.
out vec4 colour;
void main() {
  colour = vec4(undeclared_tint, 1.0)
}
