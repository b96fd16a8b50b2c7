// The 2-D interface: rounded rectangles with a one-pixel anti-aliased edge and
// glyphs whose coverage comes from the atlas, in screen pixels (y down).

struct UiFrame {
  vec2 screen;  // pixels
  vec2 pad;
};
layout(std140, binding = VEXA_BINDING(0, 0)) uniform UiFrameBlock { UiFrame ui; };
layout(binding = VEXA_BINDING(0, 1)) uniform sampler2D ui_atlas;

#ifdef VEXA_ENTRY_vs_ui
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;   // linear, premultiplied
layout(location = 3) in vec4 shape;   // rectangles: offset from the centre, half size
layout(location = 4) in vec2 params;  // corner radius, kind (0 glyph, 1 rectangle)

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) out vec4 v_shape;
layout(location = 3) out vec2 v_params;

void vs_ui() {
  vec2 ndc = position / ui.screen * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
  v_uv = uv;
  v_color = color;
  v_shape = shape;
  v_params = params;
}
#endif

#ifdef VEXA_ENTRY_fs_ui
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 2) in vec4 v_shape;
layout(location = 3) in vec2 v_params;
layout(location = 0) out vec4 out_color;

void fs_ui() {
  // Sampled for every fragment and blended by mix rather than a branch, so
  // the sample stays in uniform control flow.
  float glyph = texture(ui_atlas, v_uv).r;
  float radius = v_params.x;
  vec2 corner = abs(v_shape.xy) - v_shape.zw + radius;
  float distance_to_edge = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
  float box = clamp(0.5 - distance_to_edge, 0.0, 1.0);
  out_color = v_color * mix(glyph, box, v_params.y);
}
#endif
