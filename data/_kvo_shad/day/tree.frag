#version 120
// Tree card by day: the image tinted by the tree's colour; transparent
// texels are dropped so the trees need no sorting among themselves.
uniform sampler2D treeImage;
varying vec2 treeUV;
varying vec4 treeTint;

void main() {
  vec4 c = texture2D(treeImage, treeUV);
  if (c.a < 0.1) discard;
  gl_FragColor = vec4(min(c.rgb * treeTint.rgb * 1.2, vec3(1.0)), c.a);
}
