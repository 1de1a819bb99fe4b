#version 120
// The overpass at night: its own colour.
varying vec4 baseColour;
varying vec2 scenePos;  // scene coordinates, for the lamps' light

void main() {
  scenePos = gl_Vertex.xy;
  baseColour = gl_Color;
  gl_Position = ftransform();
}
