#version 120
varying vec4 baseColour;
varying vec3 eyePos;
varying vec3 eyeNormal;

void main() {
  vec3 light = gl_LightModel.ambient.rgb + vec3(0.15);
  vec3 toLight = gl_LightSource[0].position.xyz - eyePos * gl_LightSource[0].position.w;
  light += gl_LightSource[0].diffuse.rgb * max(dot(normalize(eyeNormal), normalize(toLight)), 0.0) * 0.5;
  gl_FragColor = vec4(baseColour.rgb * min(light, vec3(1.0)), baseColour.a);
}
