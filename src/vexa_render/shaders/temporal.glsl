// The two passes that read the previous frame: screen-space reflections
// marched through the depth buffer, taking their colour from the previous
// anti-aliased image, and temporal anti-aliasing, which blends this frame
// with the reprojected history clamped to the pixel's neighbourhood.

layout(std140, binding = VEXA_BINDING(0, 0)) uniform FrameBlock { Frame frame; };
layout(binding = VEXA_BINDING(1, 0)) uniform sampler2D depth_map;
layout(binding = VEXA_BINDING(1, 1)) uniform sampler2D history;     // the previous anti-aliased image
layout(binding = VEXA_BINDING(1, 3)) uniform sampler2D normal_map;  // fs_ssr
#ifdef VEXA_ENTRY_fs_taa
layout(binding = VEXA_BINDING(1, 4)) uniform sampler2D current_color;  // this frame's "hdr"
layout(binding = VEXA_BINDING(1, 5)) uniform sampler2D velocity_map;   // texture-coordinate motion
#endif

#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

float depth_at(ivec2 pixel) { return textureLod(depth_map, (vec2(pixel) + 0.5) * frame.viewport.zw, 0.0).r; }

float load_depth(vec2 uv) { return depth_at(clamped_pixel(uv * frame.viewport.xy, ivec2(frame.viewport.xy))); }

// Camera-space point to (u, v, depth).
vec3 project(vec3 point) {
  vec4 c = frame.proj * vec4(point, 1.0);
  vec3 ndc = c.xyz / c.w;
  return vec3(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5, ndc.z);
}

bool outside_screen(vec2 uv) { return uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0; }

vec2 uv_of_clip(vec4 c) { return vec2(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5); }
#endif

#ifdef VEXA_ENTRY_fs_ssr
vec4 reflection() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float depth = depth_at(pixel);
  vec4 surface = texelFetch(normal_map, pixel, 0);
  float roughness = surface.a;
  float max_roughness = frame.ssr.w;
  if (depth <= 0.0 || roughness >= max_roughness || frame.temporal.w < 0.5) return vec4(0.0);

  vec2 uv = (vec2(pixel) + 0.5) * frame.viewport.zw;
  vec3 origin = view_position(uv, depth, frame.inv_proj);
  vec3 normal = normalize((frame.view * vec4(surface.rgb * 2.0 - 1.0, 0.0)).xyz);
  vec3 view_dir = normalize(origin);

  // Glossy jitter: over several frames temporal anti-aliasing averages these
  // rays into a reflection blurred more on rougher surfaces.
  float e1 = temporal_noise(gl_FragCoord.xy, frame.temporal.x);
  float e2 = temporal_noise(gl_FragCoord.yx * 1.37 + 17.0, frame.temporal.x);
  float phi = 2.0 * PI * e1;
  float spread = roughness * roughness * 1.4;
  vec3 axis = abs(normal.x) > 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 tangent = normalize(cross(axis, normal));
  vec3 bitangent = cross(normal, tangent);
  vec3 tilted = normalize(normal + (tangent * cos(phi) + bitangent * sin(phi)) * spread * sqrt(e2));
  vec3 dir = reflect(view_dir, tilted);
  if (dot(dir, normal) <= 0.0) dir = reflect(view_dir, normal);

  // Rays towards the camera nearly always leave the screen: they fade out.
  float toward_camera = smoothstep(0.15, 0.6, dir.z);
  if (toward_camera >= 1.0) return vec4(0.0);

  float steps = frame.ssr.x;
  float max_distance = frame.ssr.y;
  // The start offset grows with distance and at grazing angles, where depth
  // precision is poorer, so the ray does not hit the face it leaves.
  float grazing = max(dot(normal, -view_dir), 0.12);
  vec3 start = origin + normal * ((0.015 + 0.003 * (-origin.z)) / grazing);
  float jitter = temporal_noise(gl_FragCoord.xy * 1.91 + 5.0, frame.temporal.x);

  float previous_t = 0.0;
  float hit_t = -1.0;
  bool was_in_front = true;
  for (float i = 0.0; i < steps; i += 1.0) {
    // Steps crowd near the start, where reflections are sharpest.
    float f = (i + jitter) / steps;
    float t = max_distance * f * f;
    vec3 p = start + dir * t;
    if (p.z >= -frame.ssr.z * 0.1) break;  // at or behind the camera plane
    vec3 q = project(p);
    if (outside_screen(q.xy)) break;
    float scene_depth = load_depth(q.xy);
    float scene_z = view_position(q.xy, scene_depth, frame.inv_proj).z;
    float behind = scene_z - p.z;  // positive when the ray is behind the stored surface
    float thickness = frame.ssr.z + (t - previous_t);
    // Only a crossing from in front to behind counts: a ray already running
    // behind something never suddenly hits it.
    if (behind > 0.0 && behind < thickness && scene_depth > 0.0 && was_in_front) {
      hit_t = t;
      break;
    }
    was_in_front = behind <= 0.0;
    previous_t = t;
  }
  if (hit_t < 0.0) return vec4(0.0);

  float low = previous_t;
  float high = hit_t;
  for (int k = 0; k < 6; ++k) {
    float mid = (low + high) / 2.0;
    vec3 p = start + dir * mid;
    vec3 q = project(p);
    if (view_position(q.xy, load_depth(q.xy), frame.inv_proj).z - p.z > 0.0) {
      high = mid;
    } else {
      low = mid;
    }
  }
  vec3 hit = start + dir * high;
  vec2 hit_uv = project(hit).xy;

  vec4 w = frame.inv_view * vec4(hit, 1.0);
  vec2 prev_uv = uv_of_clip(frame.prev_view_proj * w);
  if (outside_screen(prev_uv)) return vec4(0.0);
  // One over-bright pixel must not flare in the reflection.
  vec3 colour = min(textureLod(history, prev_uv, 0.0).rgb, vec3(24.0));

  vec2 e = min(hit_uv, 1.0 - hit_uv);
  float edge_fade = smoothstep(0.0, 0.08, min(e.x, e.y));
  float distance_fade = 1.0 - smoothstep(0.7, 1.0, high / max_distance);
  float roughness_fade = 1.0 - smoothstep(0.6 * max_roughness, max_roughness, roughness);
  return vec4(colour, edge_fade * distance_fade * roughness_fade * (1.0 - toward_camera));
}

void fs_ssr() { out_color = reflection(); }
#endif

#ifdef VEXA_ENTRY_fs_taa
vec3 rgb_to_ycocg(vec3 c) {
  return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

vec3 ycocg_to_rgb(vec3 c) { return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z); }

// Averaging in compressed space keeps bright pixels from flickering and trailing.
vec3 compress(vec3 c) { return c / (1.0 + max(c.r, max(c.g, c.b))); }
vec3 expand(vec3 c) { return c / max(1.0 - max(c.r, max(c.g, c.b)), 1e-4); }

// Catmull-Rom bicubic read of the history from nine bilinear samples: plain
// bilinear reads would blur the image at every reprojection.
vec3 sample_history(vec2 uv) {
  vec2 size = frame.viewport.xy;
  vec2 position = uv * size;
  vec2 centre = floor(position - 0.5) + 0.5;
  vec2 f = position - centre;
  vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
  vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
  vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
  vec2 w3 = f * f * (-0.5 + 0.5 * f);
  vec2 w12 = w1 + w2;
  vec2 t0 = (centre - 1.0) / size;
  vec2 t3 = (centre + 2.0) / size;
  vec2 t12 = (centre + w2 / w12) / size;
  vec2 at[3] = vec2[3](t0, t12, t3);
  vec2 weight[3] = vec2[3](w0, w12, w3);
  vec3 sum = vec3(0.0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      sum += textureLod(history, vec2(at[x].x, at[y].y), 0.0).rgb * (weight[x].x * weight[y].y);
    }
  }
  return max(sum, vec3(0.0));  // the filter has negative lobes
}

vec4 resolve() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 size = ivec2(frame.viewport.xy);
  vec2 uv = v_uv;
  vec3 colour = texelFetch(current_color, pixel, 0).rgb;
  bool show_velocity = to_i32(frame.quality.w) == 5;
  // Anti-aliasing off or no valid history: the frame becomes the history for
  // the reflections unchanged. The velocity view shows motion either way.
  bool pass_through = frame.temporal.z < 0.5 || frame.temporal.y < 0.5;
  if (pass_through && !show_velocity) return vec4(colour, 1.0);

  vec3 m1 = vec3(0.0);
  vec3 m2 = vec3(0.0);
  float closest_depth = 0.0;
  ivec2 closest = pixel;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      ivec2 p = clamp(pixel + ivec2(x, y), ivec2(0), size - 1);
      vec3 c = rgb_to_ycocg(compress(texelFetch(current_color, p, 0).rgb));
      m1 += c;
      m2 += c * c;
      // The nearest neighbour has the largest reversed depth; ties keep the first.
      float d = depth_at(p);
      if (d > closest_depth) {
        closest_depth = d;
        closest = p;
      }
    }
  }

  // The motion of the nearest neighbour, so a moving edge drags its outline along.
  vec2 velocity = texelFetch(velocity_map, closest, 0).xy;
  if (closest_depth <= 0.0) {
    // Sky writes no motion; at infinity it moves only with camera rotation.
    vec3 dir = view_direction(uv, frame.inv_proj, frame.inv_view);
    vec4 point = vec4(frame.camera_pos.xyz + dir * 100.0, 1.0);
    velocity = uv_of_clip(frame.unjittered_view_proj * point) - uv_of_clip(frame.prev_view_proj * point);
  }

  if (show_velocity) return vec4(velocity * frame.viewport.xy * 0.5 + 0.5, closest_depth, 1.0);
  if (pass_through) return vec4(colour, 1.0);

  vec2 history_uv = uv - velocity;
  if (outside_screen(history_uv)) return vec4(colour, 1.0);

  // A history unlike the current neighbourhood (revealed background, changed
  // light) is pulled to the edge of the allowed box, not reset: no flicker.
  vec3 mean = m1 / 9.0;
  vec3 deviation = sqrt(max(m2 / 9.0 - mean * mean, vec3(0.0)));
  vec3 box_min = mean - 1.25 * deviation;
  vec3 box_max = mean + 1.25 * deviation;
  vec3 past = rgb_to_ycocg(compress(sample_history(history_uv)));
  vec3 centre = (box_min + box_max) / 2.0;
  vec3 extent = (box_max - box_min) / 2.0 + 1e-5;
  vec3 offset = past - centre;
  vec3 ratio = abs(offset / extent);
  float worst = max(ratio.x, max(ratio.y, ratio.z));
  if (worst > 1.0) past = centre + offset / worst;

  // Faster pixels trust the new frame more: fewer trails, a little more noise.
  float speed = length(velocity * frame.viewport.xy);
  float weight = mix(0.08, 0.25, clamp(speed / 24.0, 0.0, 1.0));
  vec3 current = rgb_to_ycocg(compress(colour));
  vec3 result = expand(ycocg_to_rgb(mix(past, current, weight)));
  return vec4(max(result, vec3(0.0)), 1.0);
}

void fs_taa() { out_color = resolve(); }
#endif
