#version 120
// Gradient from the horizon colour to the zenith colour, with clouds from
// the texture on unit 0. storm 1 is a clear sky, 0 fully overcast;
// skyIntensity dims everything (0 at night).
uniform sampler2D clouds;
uniform vec4 skyColorHorizont;
uniform vec4 skyColorZenit;
uniform float skyIntensity;
uniform float storm;

varying vec3 direction;
varying vec2 cloudUV;
varying vec2 cloudUV2;

void main() {
  float up = clamp(normalize(direction).z, 0.0, 1.0);
  vec3 sky = mix(skyColorHorizont.rgb, skyColorZenit.rgb, pow(up, 0.45));
  vec3 overcast = vec3(0.58, 0.60, 0.63);
  sky = mix(overcast, sky, storm);

  float c = texture2D(clouds, cloudUV).r * 0.65 + texture2D(clouds, cloudUV2).r * 0.35;
  float threshold = mix(0.05, 0.3, storm);
  float density = smoothstep(threshold, threshold + 0.35, c) * smoothstep(0.0, 0.12, up);
  vec3 cloud = mix(vec3(0.50, 0.52, 0.55), vec3(0.97, 0.97, 0.99), 0.3 + 0.7 * storm);
  vec3 colour = mix(sky, cloud, density * mix(1.0, 0.85, storm));
  gl_FragColor = vec4(colour * skyIntensity, 1.0);
}
