#version 120
// Pavements, curbs and plain markings at night: vertex colour under the
// scene's ambient light and the first light source.
varying vec4 baseColour;
varying vec3 eyePos;
varying vec3 eyeNormal;

varying vec2 scenePos;  // scene coordinates, for the lamps' light

void main() {
  scenePos = gl_Vertex.xy;
  baseColour = gl_Color;
  vec4 p = gl_ModelViewMatrix * gl_Vertex;
  eyePos = p.xyz;
  eyeNormal = normalize(gl_NormalMatrix * vec3(0.0, 0.0, 1.0));
  gl_Position = ftransform();
}
