#version 120
// A wet glass quad: the water texture through the window's texture matrix,
// which turns the side windows' water with the car's speed.
varying vec2 uv;
varying vec3 eyeDir;

void main() {
  gl_Position = ftransform();
  uv = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
  eyeDir = normalize((gl_ModelViewMatrix * gl_Vertex).xyz);
}
