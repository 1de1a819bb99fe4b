#version 120
// Water on the glass: the texture's alpha is the water mass (droplets sit
// at about 30 of 255, running drops are heavier). Droplets show as faint
// specks, drops as bright streaks with a slow glint as the light moves.
uniform sampler2D massesMap;
uniform float time;
varying vec2 uv;
varying vec3 eyeDir;

void main() {
  vec4 water = texture2D(massesMap, uv);
  float mass = water.a;
  float alpha = clamp(mass * 2.2, 0.0, 0.9);
  float glint = 0.1 * sin(time * 1.3 + uv.x * 37.0 + uv.y * 23.0 + eyeDir.x * 5.0);
  vec3 colour = water.rgb * (0.8 + 0.4 * smoothstep(0.1, 0.6, mass) + glint);
  gl_FragColor = vec4(clamp(colour, 0.0, 1.0), alpha);
}
