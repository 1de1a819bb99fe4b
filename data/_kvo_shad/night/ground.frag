#version 120
uniform sampler2D groundImage;
varying vec2 groundUV;
varying vec4 baseColour;

void main() {
  vec4 c = texture2D(groundImage, groundUV) * baseColour;
  gl_FragColor = vec4(c.rgb * (gl_LightModel.ambient.rgb + vec3(0.3)), c.a);
}
