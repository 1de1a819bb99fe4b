#version 120
// Tree card at night: the tinted image, darkened.
uniform sampler2D treeImage;
varying vec2 treeUV;
varying vec4 treeTint;

void main() {
  vec4 c = texture2D(treeImage, treeUV);
  if (c.a < 0.1) discard;
  gl_FragColor = vec4(c.rgb * treeTint.rgb * 0.35, c.a);
}
