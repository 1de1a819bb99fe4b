#version 120
// Lawns and fences: the third texture coordinate picks the layer of the
// array texture.
varying vec3 layerUV;
varying vec4 baseColour;

varying vec2 scenePos;  // scene coordinates, for the lamps' light

void main() {
  scenePos = gl_Vertex.xy;
  layerUV = gl_MultiTexCoord0.stp;
  baseColour = gl_Color;
  gl_Position = ftransform();
}
