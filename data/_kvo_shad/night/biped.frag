#version 120
#extension GL_EXT_texture_array : enable
// Pedestrian at night: the frame the pedestrian shows, darkened like the
// trees; the cut-out around the figure is dropped.
uniform sampler2DArray tex;
uniform int imageIndex;
varying vec2 spriteUV;

void main() {
  vec4 c = texture2DArray(tex, vec3(spriteUV, float(imageIndex)));
  if (c.a < 0.1) discard;
  gl_FragColor = vec4(c.rgb * 0.35, c.a);
}
