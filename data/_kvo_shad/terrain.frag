#version 120
// Landscape: grass, turning to dirt on slopes and at the verges, lit from
// lightDir. Where the map is red (roads and building plots) the terrain
// gives way to the town's own ground and markings.
uniform sampler2D noiseTex;
uniform sampler2D grassTex;
uniform sampler2D dirtTex;
uniform sampler2D mapTex;
uniform vec3 lightDir;
varying vec2 mapUV;
varying vec2 groundUV;
varying vec3 surfaceNormal;

void main() {
  float town = texture2D(mapTex, mapUV).r;
  if (town > 0.5) discard;
  vec3 n = normalize(surfaceNormal);
  float noise = texture2D(noiseTex, mapUV * 16.0).r;
  float dirt = clamp((1.0 - n.z) * 3.0 + (noise - 0.5) * 0.6 + town, 0.0, 1.0);
  vec3 c = mix(texture2D(grassTex, groundUV).rgb, texture2D(dirtTex, groundUV).rgb, dirt);
  // Below the horizon (night) only a little ambient light remains.
  float ambient = lightDir.z > 0.0 ? 0.35 : 0.12;
  float diffuse = max(dot(n, normalize(lightDir)), 0.0);
  gl_FragColor = vec4(c * (ambient + (1.0 - ambient) * diffuse), 1.0);
}
