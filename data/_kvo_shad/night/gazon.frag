#version 120
#extension GL_EXT_texture_array : enable
// Lawns and fences at night: the layer's image, darkened.
uniform sampler2DArray tex;
varying vec3 layerUV;
varying vec4 baseColour;
// The street lamps' pools of light: a texture over the scene area.
uniform sampler2D lampsTex;
uniform float sceneWidth;
uniform float sceneHeight;
uniform bool isStreetLampsOn;
varying vec2 scenePos;

vec3 lampLight() {
  if (!isStreetLampsOn || sceneWidth <= 0.0 || sceneHeight <= 0.0) return vec3(0.0);
  return texture2D(lampsTex, scenePos / vec2(sceneWidth, sceneHeight) + 0.5).rgb;
}

void main() {
  vec4 c = texture2DArray(tex, layerUV) * baseColour;
  if (c.a < 0.05) discard;
  gl_FragColor = vec4(c.rgb * min(gl_LightModel.ambient.rgb + vec3(0.2) + lampLight(), vec3(1.0)), c.a);
}
