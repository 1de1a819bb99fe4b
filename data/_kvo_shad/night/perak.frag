#version 120
// The exam ground at night: the surface's colour in the ambient light and
// the street lamps' pools of light.
varying vec4 baseColour;
varying vec2 scenePos;
uniform sampler2D lampsTex;
uniform float sceneWidth;
uniform float sceneHeight;
uniform bool isStreetLampsOn;

vec3 lampLight() {
  if (!isStreetLampsOn || sceneWidth <= 0.0 || sceneHeight <= 0.0) return vec3(0.0);
  return texture2D(lampsTex, scenePos / vec2(sceneWidth, sceneHeight) + 0.5).rgb;
}

void main() {
  gl_FragColor = vec4(baseColour.rgb * min(gl_LightModel.ambient.rgb + vec3(0.25) + lampLight(), vec3(1.0)),
                      baseColour.a);
}
