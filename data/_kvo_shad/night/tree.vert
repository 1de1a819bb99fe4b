#version 120
// Billboard trees without a grid: the billboard node turns the card, the
// shader only passes the image coordinates and the tint on.
varying vec2 treeUV;
varying vec4 treeTint;

void main() {
  treeUV = gl_MultiTexCoord0.st;
  treeTint = gl_Color;
  gl_Position = ftransform();
}
