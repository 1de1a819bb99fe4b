#version 120
// Pedestrian sprite: the quad's texture coordinates; the layer of the
// kind's array texture comes from "imageIndex" in the fragment shader.
varying vec2 spriteUV;

void main() {
  spriteUV = gl_MultiTexCoord0.st;
  gl_Position = ftransform();
  gl_FogFragCoord = length((gl_ModelViewMatrix * gl_Vertex).xyz);
}
