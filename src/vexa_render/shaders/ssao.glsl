// Screen-space ambient occlusion from the prepass's depth and normals, then a
// depth-aware 4 x 4 blur. Depth is an ordinary float texture read through the
// non-filtering sampler (a depth texture sampled without one would filter and
// read as incomplete).

layout(std140, binding = VEXA_BINDING(0, 0)) uniform FrameBlock { Frame frame; };
layout(binding = VEXA_BINDING(1, 0)) uniform sampler2D depth_map;
layout(binding = VEXA_BINDING(1, 1)) uniform sampler2D normal_map;  // fs_ssao
layout(binding = VEXA_BINDING(1, 2)) uniform sampler2D ao_raw;      // fs_blur

#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_occlusion;

float depth_at(ivec2 pixel) { return textureLod(depth_map, (vec2(pixel) + 0.5) * frame.viewport.zw, 0.0).r; }

// The camera-space point (-z forward) of a pixel at a depth.
vec3 pixel_view_position(ivec2 pixel, float depth) {
  return view_position((vec2(pixel) + 0.5) * frame.viewport.zw, depth, frame.inv_proj);
}

// A golden-angle spiral over the hemisphere; low indices lie near the axis.
vec3 hemisphere_sample(float i, float count, float rotation) {
  float t = (i + 0.5) / count;
  float angle = i * 2.399963 + rotation;
  float r = sqrt(t);
  return vec3(cos(angle) * r, sin(angle) * r, sqrt(max(1.0 - t, 0.0)));
}
#endif

#ifdef VEXA_ENTRY_fs_ssao
void fs_ssao() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float depth = depth_at(pixel);
  if (depth <= 0.0) {  // sky
    out_occlusion = vec4(1.0);
    return;
  }
  vec3 origin = pixel_view_position(pixel, depth);
  vec3 world_normal = texelFetch(normal_map, pixel, 0).rgb * 2.0 - 1.0;
  vec3 normal = normalize((frame.view * vec4(world_normal, 0.0)).xyz);

  // Repeats every 4 pixels (the blur removes it) and changes every frame
  // (temporal anti-aliasing gathers the samples).
  vec2 cell = vec2(float(pixel.x & 3), float(pixel.y & 3));
  float rotation = temporal_noise(cell * 7.31 + 3.0, frame.temporal.x) * 2.0 * PI;

  vec3 axis = abs(normal.x) > 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 tangent = normalize(cross(axis, normal));
  vec3 bitangent = cross(normal, tangent);

  ivec2 size = ivec2(frame.viewport.xy);
  float count = frame.quality.x;
  float radius = frame.quality.y;
  float occlusion = 0.0;
  for (float i = 0.0; i < count; i += 1.0) {
    vec3 h = hemisphere_sample(i, count, rotation);
    // Early samples stay close: creases and contacts darken more than open corners.
    float scale = mix(0.15, 1.0, ((i + 1.0) / count) * ((i + 1.0) / count));
    vec3 sample_point = origin + (tangent * h.x + bitangent * h.y + normal * h.z) * radius * scale;
    vec4 c = frame.proj * vec4(sample_point, 1.0);
    vec2 uv = vec2(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5);
    ivec2 sample_pixel = clamped_pixel(uv * frame.viewport.xy, size);
    float scene_z = pixel_view_position(sample_pixel, depth_at(sample_pixel)).z;
    // A surface much farther in depth than the radius barely counts.
    float range = smoothstep(0.0, 1.0, radius / max(abs(origin.z - scene_z), 1e-4));
    if (scene_z >= sample_point.z + 0.03) occlusion += range;
  }
  float ao = 1.0 - occlusion / count;
  out_occlusion = vec4(pow(ao, 1.6));
}
#endif

#ifdef VEXA_ENTRY_fs_blur
void fs_blur() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 size = ivec2(frame.viewport.xy);
  float centre = pixel_view_position(pixel, depth_at(pixel)).z;
  float sum = 0.0;
  float weight = 0.0;
  // An even 4 x 4 window, matching the 4-pixel period of the rotation.
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      ivec2 p = clamp(pixel + ivec2(x, y), ivec2(0), size - 1);
      float z = pixel_view_position(p, depth_at(p)).z;
      // Weights fall with the depth difference: no smearing across object edges.
      float w = 1.0 / (1.0 + abs(centre - z) * 8.0);
      sum += texelFetch(ao_raw, p, 0).r * w;
      weight += w;
    }
  }
  out_occlusion = vec4(sum / weight);
}
#endif
