// The environment bake: the procedural sky (without sun disc, clouds frozen)
// convolved with GGX lobes of rising roughness into the specular cube's mips,
// and cosine-weighted into the irradiance cube (already divided by pi).

struct BakeParams {
  vec4 right;    // the face's right axis
  vec4 down;     // the face's down axis
  vec4 forward;  // the face's outward axis
  vec4 sun_dir;  // towards the sun
  vec4 params;   // roughness, sample count
};
layout(std140, binding = VEXA_BINDING(0, 0)) uniform BakeBlock { BakeParams bake; };

#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

vec3 face_direction(vec2 uv) {
  vec2 p = 2.0 * uv - 1.0;
  return normalize(bake.forward.xyz + bake.right.xyz * p.x + bake.down.xyz * p.y);
}

// The 32 bits of i reversed, times 2^-32: with i / count, a Hammersley set.
float radical_inverse(uint i) { return float(bitfieldReverse(i)) * 2.3283064365386963e-10; }

// Columns tangent, bitangent, n.
mat3 basis(vec3 n) {
  vec3 a = abs(n.x) > 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  vec3 tangent = normalize(cross(a, n));
  return mat3(tangent, cross(n, tangent), n);
}

vec3 environment(vec3 direction) { return sky_color(direction, bake.sun_dir.xyz, 0.0, 0.0); }
#endif

#ifdef VEXA_ENTRY_fs_specular
vec4 prefiltered() {
  vec3 n = face_direction(v_uv);
  float roughness = bake.params.x;
  if (roughness <= 0.0) return vec4(environment(n), 1.0);
  float alpha = roughness * roughness;
  uint count = to_u32(bake.params.y);
  mat3 frame_of_n = basis(n);
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  // The view direction is taken equal to the normal: the map does not depend on the camera.
  for (uint i = 0u; i < count; ++i) {
    float phi = 2.0 * PI * float(i) / float(count);
    float xi = radical_inverse(i);
    float cos_theta = sqrt((1.0 - xi) / (1.0 + (alpha * alpha - 1.0) * xi));
    float sin_theta = sqrt(1.0 - cos_theta * cos_theta);
    vec3 h = frame_of_n * vec3(cos(phi) * sin_theta, sin(phi) * sin_theta, cos_theta);
    vec3 l = 2.0 * dot(n, h) * h - n;
    float n_l = dot(n, l);
    if (n_l > 0.0) {
      sum += environment(l) * n_l;
      weight += n_l;
    }
  }
  return vec4(sum / max(weight, 1e-4), 1.0);
}

void fs_specular() { out_color = prefiltered(); }
#endif

#ifdef VEXA_ENTRY_fs_irradiance
vec4 irradiance() {
  vec3 n = face_direction(v_uv);
  uint count = to_u32(bake.params.y);
  mat3 frame_of_n = basis(n);
  vec3 sum = vec3(0.0);
  // Cosine-distributed samples, all of equal weight.
  for (uint i = 0u; i < count; ++i) {
    float phi = 2.0 * PI * float(i) / float(count);
    float xi = radical_inverse(i);
    float cos_theta = sqrt(1.0 - xi);
    float sin_theta = sqrt(xi);
    sum += environment(frame_of_n * vec3(cos(phi) * sin_theta, sin(phi) * sin_theta, cos_theta));
  }
  return vec4(sum / float(count), 1.0);
}

void fs_irradiance() { out_color = irradiance(); }
#endif
