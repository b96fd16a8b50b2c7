// Depth of shadow casters seen from the sun, into one layer of the shadow map
// per cascade; depth only, with the pipeline's bias and back-face culling.

struct ShadowPass {
  mat4 view_proj;  // the cascade's light view-projection
};
layout(std140, binding = VEXA_BINDING(0, 0)) uniform ShadowPassBlock { ShadowPass pass_data; };

#ifdef VEXA_ENTRY_vs_shadow
layout(location = 0) in vec3 position;
layout(location = 2) in vec4 model_0;
layout(location = 3) in vec4 model_1;
layout(location = 4) in vec4 model_2;
layout(location = 5) in vec4 model_3;

void vs_shadow() {
  mat4 model = mat4(model_0, model_1, model_2, model_3);
  gl_Position = pass_data.view_proj * model * vec4(position, 1.0);
}
#endif
