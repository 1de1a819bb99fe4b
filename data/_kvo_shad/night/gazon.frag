#version 120
#extension GL_EXT_texture_array : enable
// Lawns and fences at night: the layer's image, darkened.
uniform sampler2DArray tex;
varying vec3 layerUV;
varying vec4 baseColour;

void main() {
  vec4 c = texture2DArray(tex, layerUV) * baseColour;
  if (c.a < 0.05) discard;
  gl_FragColor = vec4(c.rgb * (gl_LightModel.ambient.rgb + vec3(0.2)), c.a);
}
