#version 120
varying vec4 baseColour;
varying vec3 eyePos;
varying vec3 eyeNormal;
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
  vec3 light = gl_LightModel.ambient.rgb + vec3(0.15);
  vec3 toLight = gl_LightSource[0].position.xyz - eyePos * gl_LightSource[0].position.w;
  light += gl_LightSource[0].diffuse.rgb * max(dot(normalize(eyeNormal), normalize(toLight)), 0.0) * 0.5;
  light += lampLight();
  gl_FragColor = vec4(baseColour.rgb * min(light, vec3(1.0)), baseColour.a);
}
