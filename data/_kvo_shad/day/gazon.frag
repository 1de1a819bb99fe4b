#version 120
#extension GL_EXT_texture_array : enable
uniform sampler2DArray tex;
varying vec3 layerUV;
varying vec4 baseColour;

void main() {
  vec4 c = texture2DArray(tex, layerUV) * baseColour;
  if (c.a < 0.05) discard;
  gl_FragColor = c;
}
