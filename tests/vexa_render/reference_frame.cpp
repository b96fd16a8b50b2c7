/*
 * Sets up once, in the constructor, everything a frame draws with: layouts, pipelines, an
 * environment baked from the settings' sun, a shadow array with one view, uniform and group per
 * cascade, samplers, the frame uniform, meshes, instances, targets, an sRGB output texture and one
 * GPU timer per pass name. render then fills the frame and post uniforms and records one encoder
 * through shadow, prepass, SSAO, blur, SSR, main with sky, TAA, bloom down and up, tonemap, FXAA
 * and UI, then submits it and polls the device. Three things carry from call to call: the frame
 * index, which picks the ping-pong slot and jitter; the previous unjittered view-projection and
 * origin, used for motion; and history_valid_, which turns history and reflections on from the
 * second frame. pass_ms reads each timer's last time.
 */
#include "reference_frame.hpp"

#include <algorithm>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "vexa_render/frame/cascades.hpp"
#include "vexa_render/frame/temporal.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/draw_scene.hpp"
#include "vexa_render/targets/post_chain.hpp"

namespace vexa_render::test {
namespace {

// Used as the clear colour of every full-screen pass and of the hdr target.
constexpr gpu::Color opaque_black{0.0, 0.0, 0.0, 1.0};

}  // namespace

// The environment is baked only here, with the sun direction in the settings.
ReferenceFrame::ReferenceFrame(const gpu::Device& device, const gpu::Queue& queue, std::uint32_t width,
                               std::uint32_t height, const FrameSettings& settings)
    : device_(device),
      queue_(queue),
      settings_(settings),
      layouts_(targets::Layouts::create(device)),
      pipelines_(renderer::Pipelines::create(device, layouts_, {})),
      environment_(ibl::Environment::bake(device, queue, gpu::TextureFormat::Rgba16Float, settings.sun_dir,
                                          settings.env_size, settings.env_samples)),
      ui_pass_(device, queue, gpu::TextureFormat::Rgba8UnormSrgb) {
  // The shadow map is square, with one depth array layer per cascade.
  const std::uint32_t resolution = settings.shadow_resolution;
  shadow_map_ =
      device.create_texture({.label = "shadow-map",
                             .size = {resolution, resolution, static_cast<std::uint32_t>(settings.cascades)},
                             .format = gpu::TextureFormat::Depth32Float,
                             .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
  // Each cascade gets a single-layer 2D view to render depth into, and a 64-byte uniform (one 4 ×
  // 4 float matrix) that render rewrites with that cascade's view-projection.
  for (std::uint32_t layer = 0; layer < settings.cascades; ++layer) {
    ShadowCascade cascade;
    cascade.view = shadow_map_.create_view(
        {.dimension = gpu::TextureViewDimension::D2, .base_array_layer = layer, .array_layer_count = 1});
    cascade.buffer = device.create_buffer(
        {.label = "shadow-pass", .size = 64, .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    const std::array entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = cascade.buffer}}};
    cascade.group =
        device.create_bind_group({.label = "shadow-pass", .layout = layouts_.shadow_pass, .entries = entries});
    cascades_.push_back(std::move(cascade));
  }
  shadow_sampler_ = device.create_sampler({.label = "shadow-sampler",
                                           .mag_filter = gpu::FilterMode::Linear,
                                           .min_filter = gpu::FilterMode::Linear,
                                           .compare = gpu::CompareFunction::LessEqual});
  linear_sampler_ = device.create_sampler({.label = "linear-sampler",
                                           .mag_filter = gpu::FilterMode::Linear,
                                           .min_filter = gpu::FilterMode::Linear,
                                           .mipmap_filter = gpu::FilterMode::Linear});
  nearest_sampler_ = device.create_sampler({.label = "nearest-sampler"});
  // The frame uniform is sized to FrameUniform and rewritten whole on every render through
  // `u.bytes()`.
  frame_buffer_ = device.create_buffer({.label = "frame-uniform",
                                        .size = sizeof(frame::FrameUniform),
                                        .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  const std::array frame_entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = frame_buffer_}}};
  frame_group_ = device.create_bind_group({.label = "frame", .layout = layouts_.frame, .entries = frame_entries});
  meshes_ = renderer::upload_scene_meshes(device);
  instances_ = renderer::InstanceBuffer::create(device);
  // Lighting sees the whole shadow map as one D2Array view. The shadow passes write through the
  // per-layer views instead.
  const targets::TargetInputs inputs{
      .shadow_map = shadow_map_.create_view({.dimension = gpu::TextureViewDimension::D2Array}),
      .shadow_sampler = shadow_sampler_,
      .env_specular = environment_.specular_view,
      .env_irradiance = environment_.irradiance_view,
      .linear_sampler = linear_sampler_,
      .nearest_sampler = nearest_sampler_};
  // The empty `{}` gives the default target formats.
  targets_ = targets::Targets::create(device, layouts_, inputs, {}, width, height, settings.bloom_levels);
  painter_.set_screen(width, height);
  output_ = device.create_texture({.label = "surface",
                                   .size = {width, height, 1},
                                   .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                   .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
  for (std::size_t i = 0; i < pass_names.size(); ++i) {
    // GpuTimer::create may give nothing. Any missing timer leaves timers_ shorter than pass_names,
    // and then render never measures.
    if (auto timer = timing::GpuTimer::create(device, queue)) timers_.push_back(std::move(*timer));
  }
}

void ReferenceFrame::render(const frame::Camera& world_camera, const renderer::DrawList& list, float time, bool timed) {
  const FrameSettings& s = settings_;
  // Everything is shifted by the render origin: instances, camera, lights and the previous matrix.
  // The GPU then works with coordinates near the camera.
  const glm::vec3 origin = frame::render_origin(world_camera.eye);
  // The instance buffer must be big enough for the list before the upload writes into it.
  instances_.reserve_for(device_, list);
  instances_.upload(queue_, list, origin);

  frame::Camera camera = world_camera;
  camera.eye -= origin;
  camera.target -= origin;
  const float w = static_cast<float>(targets_.width);
  const float h = static_cast<float>(targets_.height);
  const glm::mat4 view = camera.view();
  glm::mat4 proj = camera.proj(w / h);
  // The unjittered matrix is kept for motion vectors and the next frame's prev_view_proj.
  const glm::mat4 unjittered = proj * view;
  if (s.taa) {
    const glm::vec2 jitter = frame::jitter_offset(frame_index_);
    glm::mat4 translation(1.0F);
    // glm stores matrices by column, so column 3 is the translation. Multiplying proj by it moves
    // clip x by tx·w, which after the divide is a fixed NDC offset. NDC spans 2 units over w
    // pixels, so a jitter of 0.5 px at w = 160 becomes 0.00625.
    translation[3] = glm::vec4(2.0F * jitter.x / w, 2.0F * jitter.y / h, 0.0F, 1.0F);
    proj = translation * proj;
  }
  const glm::mat4 view_proj = proj * view;
  // At most four splits are passed, and never more than the configured cascade count.
  const std::span<const float> splits(s.splits.data(), std::min<std::size_t>(s.cascades, 4));
  const frame::Cascades cascades = frame::compute_cascades(camera, w / h, s.sun_dir, splits, s.shadow_resolution);

  frame::FrameUniform& u = uniform_;
  u = frame::FrameUniform{};
  // Cascade slots that get no value keep float max.
  u.cascade_far = glm::vec4(std::numeric_limits<float>::max());
  // Only cascades that were both computed and allocated are filled, so a smaller computed count
  // leaves the extra buffers as they were.
  for (std::size_t c = 0; c < std::min(cascades.count, cascades_.size()); ++c) {
    u.cascade_view_proj[c] = cascades.items[c].view_proj;
    u.cascade_far[static_cast<int>(c)] = cascades.items[c].far;
    u.cascade_texel[static_cast<int>(c)] = cascades.items[c].texel;
    queue_.write_buffer(cascades_[c].buffer, 0, std::as_bytes(std::span(&cascades.items[c].view_proj, 1)));
  }
  std::vector<frame::PointLight> lights = list.lights;
  for (frame::PointLight& light : lights) light.position -= origin;
  // set_lights returns how many lights it stored, and that count goes into params.w.
  const std::size_t light_count = u.set_lights(lights);
  u.view_proj = view_proj;
  u.view = view;
  u.proj = proj;
  u.inv_view_proj = glm::inverse(view_proj);
  u.inv_proj = glm::inverse(proj);
  u.inv_view = glm::inverse(view);
  u.unjittered_view_proj = unjittered;
  u.prev_view_proj =
      prev_view_proj_ ? *prev_view_proj_ * glm::translate(glm::mat4(1.0F), origin - prev_origin_) : unjittered;
  prev_view_proj_ = unjittered;
  prev_origin_ = origin;
  u.camera_pos = glm::vec4(camera.eye, 1.0F);
  u.sun_dir = glm::vec4(s.sun_dir, 0.0F);
  // k is smoothstep(0.08, 0.55, sun.y), clamped. k = 0 gives an orange sun at intensity 5, and k =
  // 1 a warm white at 9. For example, sun.y = 0.315 gives t = 0.5 and k = 0.5, an even blend.
  const float t = std::clamp((s.sun_dir.y - 0.08F) / 0.47F, 0.0F, 1.0F);
  const float k = t * t * (3.0F - 2.0F * t);
  u.sun_color =
      glm::vec4(glm::mix(5.0F * glm::vec3(1.0F, 0.42F, 0.16F), 9.0F * glm::vec3(1.0F, 0.92F, 0.78F), k), 0.0F);
  u.viewport = glm::vec4(w, h, 1.0F / w, 1.0F / h);
  u.params = glm::vec4(time, s.exposure, static_cast<float>(cascades.count), static_cast<float>(light_count));
  u.quality = glm::vec4(s.ssao_samples, s.ssao_radius, s.bloom_intensity, static_cast<float>(s.debug_view));
  // x holds the jitter frame index modulo 64 when TAA is on, y says whether a history exists, z is
  // the TAA flag, and w turns reflections on only when a history exists.
  u.temporal = glm::vec4(s.taa ? static_cast<float>(frame_index_ % 64) : 0.0F, history_valid_ ? 1.0F : 0.0F,
                         s.taa ? 1.0F : 0.0F, s.reflections && history_valid_ ? 1.0F : 0.0F);
  u.ssr = glm::vec4(s.ssr_steps, s.ssr_distance, 0.12F, s.ssr_max_roughness);
  u.origin = glm::vec4(origin, 0.0F);
  queue_.write_buffer(frame_buffer_, 0, u.bytes());

  // Debug views 1, 2, 4 and 5 are tone-mapped with exposure 1 and no vignette. Bloom strength
  // drops to 0 when there are no bloom levels.
  const bool debug = s.debug_view == 1 || s.debug_view == 2 || s.debug_view == 4 || s.debug_view == 5;
  const targets::PostParams tonemap = targets::post_params(
      {targets_.width, targets_.height},
      {debug ? 1.0F : s.exposure, targets_.down.empty() ? 0.0F : s.bloom_intensity, debug ? 0.0F : 0.35F, time});
  queue_.write_buffer(targets_.tonemap_params, 0, std::as_bytes(std::span(&tonemap, 1)));
  const glm::vec4 fxaa_values =
      s.taa ? glm::vec4(0.0F, s.sharpen, 0.0F, 0.0F) : (s.fxaa ? glm::vec4(1.0F, 0.0F, 0.0F, 0.0F) : glm::vec4(0.0F));
  const targets::PostParams fxaa = targets::post_params({targets_.width, targets_.height}, fxaa_values);
  queue_.write_buffer(targets_.fxaa_params, 0, std::as_bytes(std::span(&fxaa, 1)));

  // Timing happens only when asked for and only if every pass name has a timer, so the indices
  // below always refer to real timers.
  const bool measure = timed && timers_.size() == pass_names.size();
  if (measure) {
    for (timing::GpuTimer& timer : timers_) timer.begin_frame();
  }
  // The timestamp writes of pass `index`: the first and last of several
  // passes under one name bracket them all.
  const auto writes = [&](std::size_t index, bool first, bool last) -> std::optional<gpu::RenderPassTimestampWrites> {
    // A pass that is neither first nor last under its name writes no timestamps. A name drawn only
    // once gets the single-pass writes.
    if (!measure) return std::nullopt;
    if (first && last) return timers_[index].single_pass_writes();
    if (first) return timers_[index].start_writes();
    if (last) return timers_[index].end_writes();
    return std::nullopt;
  };

  // Ping-pong slot: this frame reads through the slot's groups and writes history[1 − slot]; the
  // next frame swaps them.
  const std::size_t slot = frame_index_ % 2;
  gpu::CommandEncoder encoder = device_.create_command_encoder("frame");
  const auto fullscreen = [&](std::size_t index, const gpu::RenderPipeline& pipeline, const gpu::TextureView& target,
                              const gpu::BindGroup& group0, const gpu::BindGroup* group1, bool first = true,
                              bool last = true, gpu::LoadOp load = gpu::LoadOp::Clear) {
    const std::array attachments = {
        gpu::RenderPassColorAttachment{.view = target, .load = load, .clear_value = opaque_black}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = pass_names[index], .color_attachments = attachments, .timestamp_writes = writes(index, first, last)});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group0);
    if (group1 != nullptr) pass.set_bind_group(1, *group1);
    pass.draw(3, 1);
    pass.end();
  };

  // All cascades share timer 0: the first pass starts it and the last one ends it.
  for (std::size_t c = 0; c < cascades_.size(); ++c) {
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "shadow",
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = cascades_[c].view, .depth_clear_value = 1.0F},
         .timestamp_writes = writes(0, c == 0, c + 1 == cascades_.size())});
    pass.set_pipeline(pipelines_.shadow);
    pass.set_bind_group(0, cascades_[c].group);
    renderer::draw_scene(pass, meshes_, instances_.buffer, list, true);
    pass.end();
  }
  {
    // The prepass writes normals and velocity together with depth.
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = targets_.normal},
                                    gpu::RenderPassColorAttachment{.view = targets_.velocity}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "prepass",
         .color_attachments = attachments,
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = targets_.depth},
         .timestamp_writes = writes(1, true, true)});
    pass.set_pipeline(pipelines_.prepass);
    pass.set_bind_group(0, frame_group_);
    renderer::draw_scene(pass, meshes_, instances_.buffer, list, false);
    pass.end();
  }
  fullscreen(2, pipelines_.ssao, targets_.ao_raw, frame_group_, &targets_.ssao_group);
  fullscreen(3, pipelines_.ssao_blur, targets_.ao, frame_group_, &targets_.ssao_blur_group);
  fullscreen(4, pipelines_.ssr, targets_.ssr, frame_group_, &targets_.ssr_groups[slot]);
  {
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = targets_.hdr, .clear_value = opaque_black}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "main",
         .color_attachments = attachments,
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = targets_.depth, .depth_load = gpu::LoadOp::Load},
         .timestamp_writes = writes(5, true, true)});
    pass.set_pipeline(pipelines_.main);
    pass.set_bind_group(0, frame_group_);
    pass.set_bind_group(1, targets_.lighting_group);
    renderer::draw_scene(pass, meshes_, instances_.buffer, list, false);
    // The sky is drawn after the scene in the same pass, so it keeps the depth the scene left.
    pass.set_pipeline(pipelines_.sky);
    pass.draw(3, 1);
    pass.end();
  }
  // TAA writes into the history the other slot will read next frame.
  fullscreen(6, pipelines_.taa, targets_.history[1 - slot], frame_group_, &targets_.taa_groups[slot]);
  for (std::size_t k = 0; k < targets_.down.size(); ++k) {
    // Level 0 reads through the slot's first-downsample group. Each later level has its own group.
    const gpu::BindGroup& group = k == 0 ? targets_.bloom_first_groups[slot] : targets_.down[k].bind_group;
    fullscreen(7, pipelines_.bloom_down, targets_.down[k].view, group, nullptr, k == 0, k + 1 == targets_.down.size());
  }
  for (std::size_t k = 0; k < targets_.up.size(); ++k) {
    // The up steps load their target, so each upsample is drawn over the level's existing
    // contents.
    fullscreen(8, pipelines_.bloom_up, targets_.up[k].view, targets_.up[k].bind_group, nullptr, k == 0,
               k + 1 == targets_.up.size(), gpu::LoadOp::Load);
  }
  fullscreen(9, pipelines_.tonemap, targets_.ldr, targets_.tonemap_groups[slot], nullptr);
  const gpu::TextureView surface = output_.create_view();
  fullscreen(10, pipelines_.fxaa, surface, targets_.fxaa_group, nullptr);
  // The UI is drawn onto the same surface view after FXAA, on top of the finished image.
  ui_pass_.draw(device_, queue_, encoder, surface, painter_);
  if (measure) {
    // Timer queries are resolved into the encoder before it is finished. after_submit runs only
    // once the work is submitted.
    for (const timing::GpuTimer& timer : timers_) timer.resolve(encoder);
  }
  queue_.submit(encoder.finish());
  if (measure) {
    for (timing::GpuTimer& timer : timers_) timer.after_submit();
  }
  // The device is polled after each frame's submit. The index then advances and the history counts
  // as valid for the next call.
  device_.poll();
  ++frame_index_;
  history_valid_ = true;
}

std::array<std::optional<float>, pass_names.size()> ReferenceFrame::pass_ms() const {
  std::array<std::optional<float>, pass_names.size()> result{};
  // A pass whose timer was never created stays std::nullopt.
  for (std::size_t i = 0; i < timers_.size() && i < result.size(); ++i) result[i] = timers_[i].last_ms();
  return result;
}

}  // namespace vexa_render::test
