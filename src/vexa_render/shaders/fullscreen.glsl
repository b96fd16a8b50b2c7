// The vertex entry of every full-screen pass: one triangle covering the
// screen, drawn as 3 vertices without a buffer, handing uv to the fragment
// entry at location 0. It lies at depth 0, the far plane of the reversed depth,
// so the sky pipeline's depth test passes only where no geometry was drawn.

#ifdef VEXA_ENTRY_vs_fullscreen
layout(location = 0) out vec2 v_uv;

void vs_fullscreen() {
  FullscreenOut corner = fullscreen_triangle(uint(gl_VertexID), 0.0);
  gl_Position = corner.clip;
  v_uv = corner.uv;
}
#endif
