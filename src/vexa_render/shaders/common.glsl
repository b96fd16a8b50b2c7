// Common shader library, put in front of every module: the per-frame uniform's
// layout, the full-screen triangle, view positions and rays, liquid waves, luminance and the
// screen-space noise that rotates and jitters sample patterns.
//
// Conventions: uv runs from (0, 0) at the top-left to (1, 1) at the
// bottom-right; ndc (x, y) is uv (x * 0.5 + 0.5, 0.5 - y * 0.5); main-view depth
// is reversed (1 near, 0 far and cleared, so depth <= 0 is sky); camera space
// looks along -z; pixel centres sit at .5 and a coordinate truncates to its
// pixel index. Stage and entry macros and VEXA_BINDING: shaders/module.hpp.

const float PI = 3.14159265;
const uint MAX_LIGHTS = 16u;

struct PointLight {
  vec4 position;  // xyz relative to the render origin, w radius of effect in metres
  vec4 color;     // rgb linear colour with intensity
};

// The per-frame uniform, 1,472 bytes under std140. Modules that read it
// declare it at group 0, binding 0, as `frame`.
struct Frame {
  mat4 view_proj;
  mat4 view;
  mat4 proj;
  mat4 inv_view_proj;
  mat4 inv_proj;
  mat4 inv_view;
  mat4 unjittered_view_proj;
  mat4 prev_view_proj;
  mat4 cascade_view_proj[4];
  vec4 cascade_far;
  vec4 cascade_texel;
  vec4 camera_pos;
  vec4 sun_dir;
  vec4 sun_color;
  vec4 viewport;    // width, height, 1 / width, 1 / height
  vec4 params;      // time, exposure, cascade count, light count
  vec4 quality;     // SSAO samples, SSAO radius, bloom intensity, debug mode
  vec4 temporal;    // noise frame, history valid, TAA on, reflections on
  vec4 ssr;         // steps, distance, thickness, roughness threshold
  vec4 underwater;  // fog rgb, density per metre (0 in air)
  vec4 origin;      // render origin in world coordinates
  PointLight lights[MAX_LIGHTS];
};

struct FullscreenOut {
  vec4 clip;
  vec2 uv;
};

// Float-to-integer conversions saturate, as the renderer's formulas assume;
// GLSL leaves out-of-range conversions undefined.
uint to_u32(float x) { return x > 0.0 ? uint(min(x, 4294967040.0)) : 0u; }
int to_i32(float x) { return int(clamp(x, -2147483648.0, 2147483520.0)); }

// The pixel index of a coordinate in pixels, clamped into an image of `size`.
ivec2 clamped_pixel(vec2 coordinate, ivec2 size) { return ivec2(clamp(coordinate, vec2(0.0), vec2(size - 1))); }

// The camera-space point (-z forward) seen at uv with a depth-buffer value.
vec3 view_position(vec2 uv, float depth, mat4 inv_proj) {
  vec4 ndc = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
  vec4 p = inv_proj * ndc;
  return p.xyz / p.w;
}

// The world-space direction of the view ray through uv. Rotation only: the
// camera translation stays out, so directions are exact far from the origin.
vec3 view_direction(vec2 uv, mat4 inv_proj, mat4 inv_view) {
  vec4 w = inv_view * vec4(view_position(uv, 1.0, inv_proj), 0.0);
  return normalize(w.xyz);
}

// Two superposed sine waves of different length; range -1..1.
float wave_height(vec2 xz, float t) {
  return 0.6 * sin(1.7 * xz.x + 0.4 * xz.y + 1.6 * t) + 0.4 * sin(1.1 * xz.y - 0.6 * xz.x - 1.1 * t);
}

// One triangle covering the screen, drawn as 3 vertices without a buffer.
FullscreenOut fullscreen_triangle(uint index, float depth) {
  vec2 p = vec2(float((index << 1u) & 2u), float(index & 2u));
  FullscreenOut result;
  result.clip = vec4(2.0 * p - 1.0, depth, 1.0);
  result.uv = vec2(p.x, 1.0 - p.y);
  return result;
}

vec3 saturate3(vec3 v) { return clamp(v, 0.0, 1.0); }

// Rec. 709 weights, on linear colour.
float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Jimenez's interleaved gradient noise: cheap, per pixel, in 0..1.
float interleaved_gradient_noise(vec2 pixel) {
  return fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
}

// The same noise shifted every frame, so temporal anti-aliasing averages few
// samples per frame into many; frame_index stays 0 without it.
float temporal_noise(vec2 pixel, float frame_index) {
  return interleaved_gradient_noise(pixel + 5.588238 * frame_index);
}
