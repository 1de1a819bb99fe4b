#version 120
#extension GL_EXT_texture_array : enable
// Pedestrian by day: the frame the pedestrian shows. The cut-out around
// the figure is dropped; the soft rim blends over what lies behind.
uniform sampler2DArray tex;
uniform int imageIndex;
varying vec2 spriteUV;

void main() {
  vec4 c = texture2DArray(tex, vec3(spriteUV, float(imageIndex)));
  if (c.a < 0.1) discard;
  gl_FragColor = c;
}
