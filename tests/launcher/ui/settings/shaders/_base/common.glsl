#version 330 core
// Shared helpers: not a preset of its own.
vec3 to_linear(vec3 c) { return pow(c, vec3(2.2)); }
