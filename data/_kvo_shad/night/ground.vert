#version 120
// Textured markings and flat textured areas at night.
varying vec2 groundUV;
varying vec4 baseColour;

varying vec2 scenePos;  // scene coordinates, for the lamps' light

void main() {
  scenePos = gl_Vertex.xy;
  groundUV = gl_MultiTexCoord0.st;
  baseColour = gl_Color;
  gl_Position = ftransform();
}
