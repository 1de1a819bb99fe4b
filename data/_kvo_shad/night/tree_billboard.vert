#version 120
// A tree arrives as four vertices on its axis. The first texture
// coordinate is the signed half width, the second codes the corner:
// 2 / 3 bottom / top of an even variant (left half of the pair's image),
// -2 / -1 bottom / top of an odd variant (right half). The normal holds the
// tree's base, the colour its tint. Each corner moves sideways along the
// camera's right vector, so the card always faces the viewer.
uniform vec4 rightVec;
varying vec2 treeUV;
varying vec4 treeTint;

void main() {
  float offset = gl_MultiTexCoord0.s;
  float code = gl_MultiTexCoord0.t;
  vec4 p = gl_Vertex;
  p.xyz += rightVec.xyz * offset;
  float pairHalf = code > 0.0 ? 0.0 : 0.5;
  float top = (code > 2.5 || (code < 0.0 && code > -1.5)) ? 1.0 : 0.0;
  treeUV = vec2(pairHalf + (offset < 0.0 ? 0.0 : 0.5), top);
  treeTint = gl_Color;
  gl_Position = gl_ModelViewProjectionMatrix * p;
  gl_FogFragCoord = length((gl_ModelViewMatrix * p).xyz);
}
