// The passes from the anti-aliased HDR image to the displayed picture: the
// bloom chain's downsample and additive upsample, AgX tone mapping with bloom,
// exposure, vignette and dithering into an 8-bit image carrying its luma in
// alpha, and FXAA with optional sharpening into the sRGB surface.

struct PostParams {
  vec4 texel;   // 1 / w, 1 / h, w, h of the source image
  vec4 params;  // per pass
};
layout(std140, binding = VEXA_BINDING(0, 0)) uniform PostBlock { PostParams post; };
layout(binding = VEXA_BINDING(0, 1)) uniform sampler2D source;
#ifdef VEXA_ENTRY_fs_tonemap
layout(binding = VEXA_BINDING(0, 3)) uniform sampler2D bloom;  // bloom level 0
#endif

#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

vec3 tap(vec2 uv) { return textureLod(source, uv, 0.0).rgb; }

float karis_weight(vec3 colour) { return 1.0 / (1.0 + luminance(colour)); }
#endif

#ifdef VEXA_ENTRY_fs_downsample
void fs_downsample() {
  vec2 t = post.texel.xy;
  vec2 uv = v_uv;
  vec3 a = tap(uv + t * vec2(-2.0, -2.0));
  vec3 b = tap(uv + t * vec2(0.0, -2.0));
  vec3 c = tap(uv + t * vec2(2.0, -2.0));
  vec3 d = tap(uv + t * vec2(-2.0, 0.0));
  vec3 e = tap(uv);
  vec3 f = tap(uv + t * vec2(2.0, 0.0));
  vec3 g = tap(uv + t * vec2(-2.0, 2.0));
  vec3 h = tap(uv + t * vec2(0.0, 2.0));
  vec3 i = tap(uv + t * vec2(2.0, 2.0));
  vec3 j = tap(uv + t * vec2(-1.0, -1.0));
  vec3 k = tap(uv + t * vec2(1.0, -1.0));
  vec3 l = tap(uv + t * vec2(-1.0, 1.0));
  vec3 m = tap(uv + t * vec2(1.0, 1.0));

  if (post.params.x > 0.5) {
    // First level: weighting by inverse brightness keeps a single over-bright
    // pixel from flickering in the bloom.
    vec3 g0 = (j + k + l + m) / 4.0;
    vec3 g1 = (a + b + d + e) / 4.0;
    vec3 g2 = (b + c + e + f) / 4.0;
    vec3 g3 = (d + e + g + h) / 4.0;
    vec3 g4 = (e + f + h + i) / 4.0;
    float w0 = karis_weight(g0) * 0.5;
    float w1 = karis_weight(g1) * 0.125;
    float w2 = karis_weight(g2) * 0.125;
    float w3 = karis_weight(g3) * 0.125;
    float w4 = karis_weight(g4) * 0.125;
    vec3 colour = (g0 * w0 + g1 * w1 + g2 * w2 + g3 * w3 + g4 * w4) / (w0 + w1 + w2 + w3 + w4);

    // Soft threshold.
    float threshold = post.params.y;
    float knee = threshold * 0.5;
    float brightness = max(colour.r, max(colour.g, colour.b));
    float soft = clamp(brightness - threshold + knee, 0.0, 2.0 * knee);
    float contribution = max(soft * soft / (4.0 * knee + 1e-4), brightness - threshold) / max(brightness, 1e-4);
    out_color = vec4(colour * contribution, 1.0);
  } else {
    out_color = vec4(e * 0.125 + (a + c + g + i) * 0.03125 + (b + d + f + h) * 0.0625 + (j + k + l + m) * 0.125, 1.0);
  }
}
#endif

#ifdef VEXA_ENTRY_fs_upsample
// A 3 x 3 tent; the pipeline adds the result onto the larger level.
void fs_upsample() {
  vec2 t = post.texel.xy * post.params.x;
  vec2 uv = v_uv;
  vec3 colour = 4.0 * tap(uv);
  colour += 2.0 * (tap(uv + t * vec2(-1.0, 0.0)) + tap(uv + t * vec2(1.0, 0.0)) + tap(uv + t * vec2(0.0, -1.0)) +
                   tap(uv + t * vec2(0.0, 1.0)));
  colour += tap(uv + t * vec2(-1.0, -1.0)) + tap(uv + t * vec2(1.0, -1.0)) + tap(uv + t * vec2(-1.0, 1.0)) +
            tap(uv + t * vec2(1.0, 1.0));
  out_color = vec4(colour / 16.0 * post.params.y, 1.0);
}
#endif

#ifdef VEXA_ENTRY_fs_tonemap
// AgX transforms, by columns.
const mat3 AGX_INPUT = mat3(vec3(0.842479062253094, 0.0423282422610123, 0.0423756549057051),
                            vec3(0.0784335999999992, 0.878468636469772, 0.0784336),
                            vec3(0.0792237451477643, 0.0791661274605434, 0.879142973793104));
const mat3 AGX_OUTPUT = mat3(vec3(1.19687900512017, -0.0528968517574562, -0.0529716355144438),
                             vec3(-0.0980208811401368, 1.15190312990417, -0.0980434501171241),
                             vec3(-0.0990297440797205, -0.0989611768448433, 1.15107367264116));
const float AGX_MIN_EV = -12.47393;
const float AGX_MAX_EV = 4.026069;

// The sixth-order curve fit of AgX.
vec3 agx_contrast(vec3 x) {
  vec3 x2 = x * x;
  vec3 x4 = x2 * x2;
  return 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 + 0.1191 * x - 0.00232;
}

// AgX with a punchy look: bright colours roll off towards white without garish
// hues. The result is already encoded for a display gamma of 2.2.
vec3 agx(vec3 colour) {
  vec3 v = AGX_INPUT * max(colour, vec3(1e-10));
  v = clamp(log2(v), AGX_MIN_EV, AGX_MAX_EV);
  v = (v - AGX_MIN_EV) / (AGX_MAX_EV - AGX_MIN_EV);
  v = agx_contrast(v);
  float luma = luminance(v);
  v = pow(max(v, vec3(0.0)), vec3(1.3));
  v = luma + 1.55 * (v - luma);
  return clamp(AGX_OUTPUT * v, 0.0, 1.0);
}

void fs_tonemap() {
  vec2 uv = v_uv;
  vec3 colour = tap(uv) + textureLod(bloom, uv, 0.0).rgb * post.params.y;
  colour = colour * post.params.x;
  vec2 c = uv - 0.5;
  colour = colour * (1.0 - dot(c, c) * post.params.z);
  vec3 display = agx(colour);
  // Dither within one 8-bit step: no banding in smooth sky gradients.
  float noise = interleaved_gradient_noise(gl_FragCoord.xy + fract(post.params.w) * 61.0);
  display += (noise - 0.5) / 255.0;
  // FXAA reads the luma from alpha.
  out_color = vec4(display, dot(display, vec3(0.299, 0.587, 0.114)));
}
#endif

#ifdef VEXA_ENTRY_fs_fxaa
vec4 source_at(vec2 p) { return textureLod(source, p, 0.0); }

void fs_fxaa() {
  vec2 t = post.texel.xy;
  vec2 uv = v_uv;
  vec4 centre = source_at(uv);
  vec3 result = centre.rgb;

  // A simplified FXAA 3.11: blur along the edge found from the diagonal lumas.
  if (post.params.x > 0.5) {
    float nw = source_at(uv + t * vec2(-1.0, -1.0)).a;
    float ne = source_at(uv + t * vec2(1.0, -1.0)).a;
    float sw = source_at(uv + t * vec2(-1.0, 1.0)).a;
    float se = source_at(uv + t * vec2(1.0, 1.0)).a;
    float m = centre.a;
    float luma_min = min(m, min(min(nw, ne), min(sw, se)));
    float luma_max = max(m, max(max(nw, ne), max(sw, se)));
    if (luma_max - luma_min > max(0.0312, luma_max * 0.125)) {
      vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
      float reduce = max((nw + ne + sw + se) * 0.25 * 0.125, 1.0 / 128.0);
      float inv = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
      dir = clamp(dir * inv, -8.0, 8.0) * t;
      vec4 a = 0.5 * (source_at(uv + dir * (1.0 / 3.0 - 0.5)) + source_at(uv + dir * (2.0 / 3.0 - 0.5)));
      vec4 b = a * 0.5 + 0.25 * (source_at(uv - dir * 0.5) + source_at(uv + dir * 0.5));
      result = (b.a < luma_min || b.a > luma_max) ? a.rgb : b.rgb;
    }
  }

  // Sharpening after temporal anti-aliasing, never beyond the neighbours'
  // range, so contrasty edges get no halos.
  if (post.params.y > 0.0) {
    vec3 n = source_at(uv + t * vec2(0.0, -1.0)).rgb;
    vec3 s = source_at(uv + t * vec2(0.0, 1.0)).rgb;
    vec3 w = source_at(uv + t * vec2(-1.0, 0.0)).rgb;
    vec3 e = source_at(uv + t * vec2(1.0, 0.0)).rgb;
    vec3 low = min(result, min(min(n, s), min(w, e)));
    vec3 high = max(result, max(max(n, s), max(w, e)));
    vec3 sharpened = result * (1.0 + 4.0 * post.params.y) - (n + s + w + e) * post.params.y;
    result = clamp(sharpened, low, high);
  }

  // The source is display-encoded; the surface expects linear colour.
  out_color = vec4(pow(result, vec3(2.2)), 1.0);
}
#endif
