#version 120
// Textured markings and flat textured areas at night.
varying vec2 groundUV;
varying vec4 baseColour;

void main() {
  groundUV = gl_MultiTexCoord0.st;
  baseColour = gl_Color;
  gl_Position = ftransform();
}
