#version 120
// Simple tree set at night: a dark silhouette of the image's shape.
uniform sampler2D treeImage;
varying vec2 treeUV;
varying vec4 treeTint;

void main() {
  vec4 c = texture2D(treeImage, treeUV);
  if (c.a < 0.1) discard;
  gl_FragColor = vec4(vec3(0.06, 0.08, 0.06), c.a);
}
