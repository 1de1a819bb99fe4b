#version 120
// The sky dome around the eye. The dome's own coordinates are relative to
// the eye, so the vertex direction gives the elevation; the cloud layer is
// anchored to the ground below the dome, so it passes overhead as the eye
// moves and drifts slowly with time.
uniform vec4 params;  // dome width, dome depth, dome height, time / 1000
uniform vec3 offset;  // dome origin minus the eye
uniform vec3 eye;     // minus the eye

varying vec3 direction;
varying vec2 cloudUV;
varying vec2 cloudUV2;

void main() {
  gl_Position = ftransform();
  direction = gl_Vertex.xyz;
  vec2 ground = (gl_Vertex.xy - offset.xy) / max(params.xy, vec2(1.0));
  cloudUV = ground * 2.5 + vec2(params.w * 2.0, params.w);
  cloudUV2 = ground * 6.0 + vec2(params.w * 3.0, -params.w * 1.5);
}
