#version 120
// Landscape tiles: the map and noise coordinates (over the whole terrain)
// on unit 0, the repeating ground coordinates on unit 1. The tiles are
// not transformed, so the normal is already in scene axes.
varying vec2 mapUV;
varying vec2 groundUV;
varying vec3 surfaceNormal;

void main() {
  mapUV = gl_MultiTexCoord0.st;
  groundUV = gl_MultiTexCoord1.st;
  surfaceNormal = gl_Normal;
  gl_Position = ftransform();
  gl_FogFragCoord = length((gl_ModelViewMatrix * gl_Vertex).xyz);
}
