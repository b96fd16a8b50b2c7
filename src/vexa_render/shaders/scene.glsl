// The scene: instanced primitive meshes placed by vs_main (with liquid waves
// and motion vectors), the prepass of depth, normals, roughness and motion,
// the lit main pass (sun with cascaded shadows, point lights, baked sky light
// corrected by ambient occlusion and screen-space reflections, fog) and the
// sky behind everything.

layout(std140, binding = VEXA_BINDING(0, 0)) uniform FrameBlock { Frame frame; };

// The "lighting" group, read by fs_main and fs_sky.
layout(binding = VEXA_BINDING(1, 0)) uniform sampler2DArrayShadow shadow_map;  // one layer per cascade
layout(binding = VEXA_BINDING(1, 2)) uniform samplerCube env_specular;         // prefiltered by mip level
layout(binding = VEXA_BINDING(1, 3)) uniform samplerCube env_irradiance;
layout(binding = VEXA_BINDING(1, 5)) uniform sampler2D ao_map;   // blurred occlusion in red
layout(binding = VEXA_BINDING(1, 6)) uniform sampler2D ssr_map;  // reflected colour, confidence in alpha

// Mip level of env_specular for roughness 1 (six levels, 0.2 roughness each).
const float ENV_MAX_MIP = 5.0;

#ifdef VEXA_ENTRY_vs_main
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 model_0;  // model matrix columns, translation relative to the origin
layout(location = 3) in vec4 model_1;
layout(location = 4) in vec4 model_2;
layout(location = 5) in vec4 model_3;
layout(location = 6) in vec4 color;     // rgb albedo (linear), a roughness
layout(location = 7) in vec4 material;  // metallic, emission, checker switch, opacity
layout(location = 8) in vec4 prev_model_0;
layout(location = 9) in vec4 prev_model_1;
layout(location = 10) in vec4 prev_model_2;
layout(location = 11) in vec4 prev_model_3;
layout(location = 12) in vec4 extra;  // x wave height of a liquid

// The prepass and the main pass must compute bit-identical depth.
invariant gl_Position;
layout(location = 0) out vec3 v_world_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_color;
layout(location = 3) out vec4 v_material;
layout(location = 4) out vec4 v_current_clip;
layout(location = 5) out vec4 v_previous_clip;
layout(location = 6) out float v_waves;

void vs_main() {
  mat4 model = mat4(model_0, model_1, model_2, model_3);
  vec4 world = model * vec4(position, 1.0);
  // Rotation times inverse scale, for non-uniform scale.
  vec3 scale_squared = vec3(dot(model_0.xyz, model_0.xyz), dot(model_1.xyz, model_1.xyz), dot(model_2.xyz, model_2.xyz));
  vec3 n = mat3(model_0.xyz, model_1.xyz, model_2.xyz) * (normal / scale_squared);

  float w = extra.x;
  if (w > 0.0 && normal.y > 0.5) {
    float t = frame.params.x;
    vec2 p = world.xz + frame.origin.xz;  // a true world point: the waves ignore origin moves
    float h = wave_height(p, t);
    float dx = (wave_height(p + vec2(0.05, 0.0), t) - h) / 0.05;
    float dz = (wave_height(p + vec2(0.0, 0.05), t) - h) / 0.05;
    world.y += h * w;
    n = normalize(vec3(-dx * w, 1.0, -dz * w));
  }

  gl_Position = frame.view_proj * world;
  v_world_pos = world.xyz;
  v_normal = n;
  v_color = color;
  v_material = material;
  v_waves = extra.x;
  v_current_clip = frame.unjittered_view_proj * world;
  mat4 prev_model = mat4(prev_model_0, prev_model_1, prev_model_2, prev_model_3);
  v_previous_clip = frame.prev_view_proj * (prev_model * vec4(position, 1.0));
}
#endif

#if defined(VEXA_ENTRY_fs_prepass) || defined(VEXA_ENTRY_fs_main)
layout(location = 0) in vec3 v_world_pos;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_color;
layout(location = 3) in vec4 v_material;
layout(location = 4) in vec4 v_current_clip;
layout(location = 5) in vec4 v_previous_clip;
layout(location = 6) in float v_waves;

// Screen-door transparency: both passes test the same noise at the same pixel,
// so they discard the same pixels; temporal anti-aliasing smooths the pattern.
bool screen_door_discards(float opacity) {
  return opacity < 1.0 && temporal_noise(gl_FragCoord.xy, frame.temporal.x) > opacity;
}
#endif

#ifdef VEXA_ENTRY_fs_prepass
layout(location = 0) out vec4 out_normal;    // world normal * 0.5 + 0.5, roughness
layout(location = 1) out vec4 out_velocity;  // texture-coordinate motion since the last frame

void fs_prepass() {
  vec2 c = v_current_clip.xy / v_current_clip.w;
  vec2 p = v_previous_clip.xy / v_previous_clip.w;
  if (screen_door_discards(v_material.w)) discard;
  out_normal = vec4(normalize(v_normal) * 0.5 + 0.5, v_color.a);
  out_velocity = vec4((c - p) * vec2(0.5, -0.5), 0.0, 0.0);
}
#endif

#ifdef VEXA_ENTRY_fs_main
layout(location = 0) out vec4 out_color;

float distribution_ggx(float n_h, float alpha) {
  float d = n_h * n_h * (alpha * alpha - 1.0) + 1.0;
  return alpha * alpha / (PI * d * d);
}

// Height-correlated Smith, already divided by 4 n.l n.v.
float visibility_smith(float n_l, float n_v, float alpha) {
  float a2 = alpha * alpha;
  float gl = n_v * sqrt(n_l * n_l * (1.0 - a2) + a2);
  float gv = n_l * sqrt(n_v * n_v * (1.0 - a2) + a2);
  return 0.5 / max(gl + gv, 1e-5);
}

vec3 fresnel_schlick(float cos_theta, vec3 f0) {
  return f0 + (1.0 - f0) * pow(clamp(1.0 - cos_theta, 0.0, 1.0), 5.0);
}

// Cook-Torrance specular plus Lambert diffuse for one light of unit intensity.
vec3 shade_light(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float roughness) {
  float n_l = max(dot(n, l), 0.0);
  if (n_l <= 0.0) return vec3(0.0);
  vec3 h = normalize(v + l);
  float n_v = max(dot(n, v), 1e-4);
  float n_h = max(dot(n, h), 0.0);
  float alpha = roughness * roughness;
  vec3 f = fresnel_schlick(max(dot(v, h), 0.0), f0);
  vec3 specular = f * distribution_ggx(n_h, alpha) * visibility_smith(n_l, n_v, alpha);
  return (diffuse * (1.0 - f) / PI + specular) * n_l;
}

// Karis's analytic environment BRDF.
vec3 env_brdf(vec3 f0, float roughness, float n_v) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * n_v)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  return f0 * ab.x + ab.y;
}

// A 2 m checkerboard that fades to flat 0.93 where a cell gets smaller than a pixel.
float checker(vec3 q, vec3 n) {
  vec3 p = (q - n * 0.01) * 0.5;
  float width = max(fwidth(p.x) + fwidth(p.z) + fwidth(p.y), 1e-4);
  float cell = floor(p.x) + floor(p.y) + floor(p.z);
  float pattern = abs(cell - 2.0 * floor(cell * 0.5));
  float fade = clamp(1.0 - 1.5 * width, 0.0, 1.0);
  return mix(0.93, mix(0.86, 1.0, pattern), fade);
}

// 3 x 3 comparison taps 1.35 texels apart, rotated per pixel, so staircase
// edges become fine noise.
float sample_cascade(int index, vec3 x, vec3 n, float n_l, vec2 pixel) {
  float texel = frame.cascade_texel[index];
  // A small normal offset, growing on surfaces turned away from the sun; the
  // pipeline's slope-scaled bias does the main work.
  vec3 offset = n * texel * (0.8 + 1.2 * (1.0 - n_l));
  vec4 q = frame.cascade_view_proj[index] * vec4(x + offset, 1.0);
  vec2 uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || q.z > 1.0) return 1.0;
  vec2 texel_step = 1.0 / vec2(textureSize(shadow_map, 0).xy);
  float angle = temporal_noise(pixel, frame.temporal.x) * 2.0 * PI;
  mat2 rotation = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x_offset = -1; x_offset <= 1; ++x_offset) {
      vec2 tap = rotation * (vec2(float(x_offset), float(y)) * 1.35) * texel_step;
      sum += textureGrad(shadow_map, vec4(uv + tap, float(index), q.z), vec2(0.0), vec2(0.0));
    }
  }
  return sum / 9.0;
}

float sun_shadow(vec3 x, vec3 n, float n_l, vec2 pixel) {
  float view_depth = -(frame.view * vec4(x, 1.0)).z;
  // At most four cascades exist; the clamp keeps the index inside the uniform.
  int count = clamp(to_i32(frame.params.z), 0, 4);
  int index = count;
  for (int i = count - 1; i >= 0; --i) {
    if (view_depth < frame.cascade_far[i]) index = i;
  }
  if (index >= count) return 1.0;  // beyond the last cascade
  float s = sample_cascade(index, x, n, n_l, pixel);
  float far_edge = frame.cascade_far[index];
  // Each cascade cross-fades into the next between 0.8 of its far boundary and
  // the boundary; the last fades out to lit.
  float blend = smoothstep(0.8 * far_edge, far_edge, view_depth);
  if (blend <= 0.0) return s;
  float next = index + 1 < count ? sample_cascade(index + 1, x, n, n_l, pixel) : 1.0;
  return mix(s, next, blend);
}

void fs_main() {
  vec3 x = v_world_pos;
  vec2 pixel = gl_FragCoord.xy;
  vec3 n = normalize(v_normal);
  // Evaluated for every fragment and selected arithmetically: the derivatives
  // inside are valid only in uniform control flow.
  float pattern = mix(1.0, checker(x + frame.origin.xyz, n), step(0.5, v_material.z));
  if (screen_door_discards(v_material.w)) discard;

  vec3 d = frame.camera_pos.xyz - x;
  float dist = length(d);
  vec3 v = d / dist;

  // Lava: a dark crust drifting over the surface with glowing cracks between.
  float crust = 1.0;
  if (v_waves > 0.0 && v_material.y > 0.0) {
    float t = frame.params.x * 0.15;
    vec2 p = x.xz + frame.origin.xz;
    float cells = wave_height(p * 1.9 + vec2(t, -0.7 * t), 2.0 * t) + 0.5 * wave_height(p * 4.3 - vec2(0.5 * t, t), -t);
    crust = smoothstep(-0.35, 0.55, cells);
  }

  vec3 albedo = v_color.rgb * pattern * mix(0.25, 1.0, crust);
  float roughness = clamp(v_color.a, 0.045, 1.0);
  float metallic = v_material.x;
  vec3 diffuse = albedo * (1.0 - metallic);
  vec3 f0 = mix(vec3(0.04), albedo, metallic);

  vec3 colour = vec3(0.0);
  vec3 l = frame.sun_dir.xyz;
  float sun_n_l = max(dot(n, l), 0.0);
  if (sun_n_l > 0.0) {
    colour += shade_light(n, v, l, diffuse, f0, roughness) * frame.sun_color.rgb * sun_shadow(x, n, sun_n_l, pixel);
  }

  // Inverse-square point lights with a smooth cut-off at their radius. The
  // count is capped at the array's size.
  uint light_count = min(to_u32(frame.params.w), MAX_LIGHTS);
  for (uint i = 0u; i < light_count; ++i) {
    PointLight light = frame.lights[i];
    vec3 to_light = light.position.xyz - x;
    float d2 = dot(to_light, to_light);
    float r = light.position.w;
    if (d2 > r * r) continue;
    float falloff = clamp(1.0 - (d2 * d2) / (r * r * r * r), 0.0, 1.0);
    float attenuation = falloff * falloff / (d2 + 0.35);
    colour += shade_light(n, v, to_light / sqrt(d2), diffuse, f0, roughness) * light.color.rgb * attenuation;
  }

  ivec2 size = ivec2(frame.viewport.xy);
  ivec2 here = ivec2(pixel);
  float ao = texelFetch(ao_map, here, 0).r;
  float n_v = max(dot(n, v), 1e-4);
  vec3 irradiance = textureLod(env_irradiance, n, 0.0).rgb;
  vec3 prefiltered = textureLod(env_specular, reflect(-v, n), roughness * ENV_MAX_MIP).rgb;

  // A five-pixel cross calms the noise of the random reflection rays.
  vec4 s = (2.0 * texelFetch(ssr_map, here, 0) +
            texelFetch(ssr_map, clamp(here + ivec2(-1, 0), ivec2(0), size - 1), 0) +
            texelFetch(ssr_map, clamp(here + ivec2(1, 0), ivec2(0), size - 1), 0) +
            texelFetch(ssr_map, clamp(here + ivec2(0, -1), ivec2(0), size - 1), 0) +
            texelFetch(ssr_map, clamp(here + ivec2(0, 1), ivec2(0), size - 1), 0)) / 6.0;
  prefiltered = mix(prefiltered, s.rgb, s.a);

  // Reflections darken less than diffuse light, and only on rough surfaces.
  float spec_ao = clamp(pow(n_v + ao, exp2(-16.0 * roughness - 1.0)) - 1.0 + ao, 0.0, 1.0);
  colour += diffuse * irradiance * ao + prefiltered * env_brdf(f0, roughness, n_v) * spec_ao;

  colour += v_color.rgb * v_material.y * mix(0.05, 1.3, crust);

  if (frame.underwater.w > 0.0) {
    float f = 1.0 - exp(-dist * frame.underwater.w);
    colour = mix(colour, frame.underwater.rgb * frame.sun_color.rgb * 0.5, f);
  } else {
    // 0.0012 per metre suits a two-kilometre view: a mountain at one kilometre still shows.
    vec3 fog_dir = normalize(vec3(-v.x, 0.02, -v.z));
    vec3 fog_colour = atmosphere(fog_dir, l);
    float f = 1.0 - exp(-dist * 0.0012);
    colour = mix(colour, fog_colour, f);
  }

  int debug_mode = to_i32(frame.quality.w);
  if (debug_mode == 1) {
    out_color = vec4(ao, ao, ao, 1.0);
  } else if (debug_mode == 2) {
    out_color = vec4(n * 0.5 + 0.5, 1.0);
  } else if (debug_mode == 4) {
    // The scene stays faintly visible: this image is the history the reflections read next frame.
    out_color = vec4(colour * 0.12 + s.rgb * s.a, 1.0);
  } else {
    out_color = vec4(colour, 1.0);
  }
}
#endif

#ifdef VEXA_ENTRY_fs_sky
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

void fs_sky() {
  vec3 dir = view_direction(v_uv, frame.inv_proj, frame.inv_view);
  if (to_i32(frame.quality.w) == 3) {
    out_color = vec4(textureLod(env_specular, dir, 0.0).rgb, 1.0);
  } else if (frame.underwater.w > 0.0) {
    out_color = vec4(frame.underwater.rgb * frame.sun_color.rgb * 0.5, 1.0);
  } else {
    out_color = vec4(sky_color(dir, frame.sun_dir.xyz, frame.params.x, 1.0), 1.0);
  }
}
#endif
