/*
 * Owns the GPU context and every frame resource. create opens a window or headless context,
 * detects the device profile and its quality preset, picks formats, and builds the pipelines,
 * environment, shadow layers, samplers, frame uniform, meshes, instance buffer, targets and
 * timers. render acquires a surface texture, uploads instances and per-frame uniforms relative to
 * a render origin, records all passes plus the UI, submits, presents, and may change the render
 * scale. Changes of size, scale or time of day go through rebuild_targets, which also marks the
 * temporal history as invalid.
 */
#include "vexa_render/renderer/renderer.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "vexa_core/log.hpp"
#include "vexa_render/frame/cascades.hpp"
#include "vexa_render/frame/temporal.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/draw_scene.hpp"

namespace vexa_render::renderer {
namespace {

constexpr std::string_view log_target = "vexa_render::renderer";
constexpr gpu::Color opaque_black{0.0, 0.0, 0.0, 1.0};

// Maps the stage at which opening failed to an error kind. A value outside the three handled
// stages falls through to the switch's end and is reported as Device.
profile::RenderError open_error(const gpu::OpenError& error) {
  using Kind = profile::RenderError::Kind;
  switch (error.stage) {
    case gpu::OpenStage::Surface: return {Kind::Surface, error.message};
    case gpu::OpenStage::Adapter: return {Kind::Adapter, error.message};
    case gpu::OpenStage::Device: return {Kind::Device, error.message};
  }
  return {Kind::Device, error.message};
}

bool is_srgb(gpu::TextureFormat format) { return format == gpu::TextureFormat::Rgba8UnormSrgb; }

// An Rgba8Unorm surface is viewed as sRGB so that writes are encoded. Every other format is used
// as it is.
gpu::TextureFormat srgb_form(gpu::TextureFormat format) {
  return format == gpu::TextureFormat::Rgba8Unorm ? gpu::TextureFormat::Rgba8UnormSrgb : format;
}

}  // namespace

std::expected<std::unique_ptr<Renderer>, profile::RenderError> Renderer::create(SDL_Window* window,
                                                                                 std::uint32_t width,
                                                                                 std::uint32_t height,
                                                                                 const CreateOptions& options) {
  const auto log = vexa_core::log::logger(log_target);
  // Steps 1 to 3 and 6: this layer's surfaces make the context, which is the
  // adapter, device and queue at once; OpenGL is its only back end.
  const gpu::OpenOptions open_options{.device_label = "vexa-device", .debug = options.debug};
  auto opened = window != nullptr ? gpu::open_window(window, open_options)
                                  : gpu::open_headless(1, 1, open_options);  // sized below, within the limits
  if (!opened) return std::unexpected(open_error(opened.error()));

  // From here the renderer is filled in step by step. Later steps read fields set by earlier ones,
  // so the order matters.
  std::unique_ptr<Renderer> r(new Renderer());
  r->device_ = opened->device;
  r->queue_ = opened->queue;
  r->surface_ = opened->surface;
  const gpu::Device& device = r->device_;

  r->profile_ = profile::DeviceProfile::detect(device);
  r->quality_ = profile::preset(r->profile_.tier);
  log->info("GPU: {} через {}, уровень {}", r->profile_.name, gpu::backend_name(r->profile_.backend),
            profile::tier_name(r->profile_.tier));
  if (!r->profile_.float_targets) {
    log->warn("нет отрисовки в текстуры с плавающей точкой: кадр считается в 8 битах, яркие области обрежутся");
  }

  const gpu::SurfaceCapabilities capabilities = r->surface_.capabilities();
  // With no surface formats there is nothing to configure, so creation fails with
  // UnsupportedSurface and an empty message.
  if (capabilities.formats.empty()) {
    return std::unexpected(profile::RenderError{profile::RenderError::Kind::UnsupportedSurface, {}});
  }
  // The sRGB format is preferred when offered; otherwise the first format reported is used.
  const auto srgb = std::ranges::find_if(capabilities.formats, is_srgb);
  const gpu::TextureFormat format = srgb != capabilities.formats.end() ? *srgb : capabilities.formats.front();
  r->view_format_ = srgb_form(format);
  // Like every later resize, the first configuration stays within the largest texture.
  const std::uint32_t max_side = std::max(r->profile_.max_texture_size, 1U);
  // Each side is clamped into 1 .. max_side. For example, width 0 becomes 1, and 20000 with
  // max_side 16384 becomes 16384.
  r->configuration_ = {.format = format,
                       .width = std::min(std::max(width, 1U), max_side),
                       .height = std::min(std::max(height, 1U), max_side),
                       .present_mode = profile::no_vsync() ? gpu::PresentMode::AutoNoVsync : gpu::PresentMode::AutoVsync,
                       .alpha_mode = capabilities.alpha_modes.empty() ? gpu::AlphaMode::Opaque
                                                                      : capabilities.alpha_modes.front()};
  r->configure_surface();

  const bool float_targets = r->profile_.float_targets;
  // Without float targets, both HDR and velocity fall back to Rgba8Unorm.
  r->formats_ = {.hdr = float_targets ? gpu::TextureFormat::Rgba16Float : gpu::TextureFormat::Rgba8Unorm,
                 .velocity = float_targets ? gpu::TextureFormat::Rg16Float : gpu::TextureFormat::Rgba8Unorm};
  // TAA is forced off when float targets are missing.
  r->quality_.taa = r->quality_.taa && float_targets;

  const profile::Quality& q = r->quality_;
  r->layouts_ = targets::Layouts::create(device);
  r->pipelines_ = Pipelines::create(device, r->layouts_, {r->formats_.hdr, r->formats_.velocity, r->view_format_});
  r->environment_ = ibl::Environment::bake(device, r->queue_, r->formats_.hdr,
                                           profile::sun_direction(profile::TimeOfDay::GoldenHour), q.env_size,
                                           q.env_samples);

  // The shadow map has one array layer per cascade.
  const auto layers = static_cast<std::uint32_t>(q.shadow_cascades);
  r->shadow_map_ = device.create_texture({.label = "shadow-map",
                                          .size = {q.shadow_resolution, q.shadow_resolution, layers},
                                          .format = gpu::TextureFormat::Depth32Float,
                                          .usage = gpu::TextureUsage::TextureBinding |
                                                   gpu::TextureUsage::RenderAttachment});
  r->shadow_array_ = r->shadow_map_.create_view({.dimension = gpu::TextureViewDimension::D2Array});
  // Each layer gets its own 2D view, a 64-byte uniform (one mat4, 16 floats × 4 bytes) and a bind
  // group, so each shadow pass renders into and reads from its own layer.
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    ShadowCascade cascade;
    cascade.view = r->shadow_map_.create_view(
        {.dimension = gpu::TextureViewDimension::D2, .base_array_layer = layer, .array_layer_count = 1});
    cascade.buffer = device.create_buffer(
        {.label = "shadow-pass", .size = 64, .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    const std::array entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = cascade.buffer}}};
    cascade.group =
        device.create_bind_group({.label = "shadow-pass", .layout = r->layouts_.shadow_pass, .entries = entries});
    r->cascades_.push_back(std::move(cascade));
  }

  // A comparison sampler with linear filtering returns a filtered result of the LessEqual depth
  // test, not the stored depth.
  r->shadow_sampler_ = device.create_sampler({.label = "shadow-sampler",
                                              .mag_filter = gpu::FilterMode::Linear,
                                              .min_filter = gpu::FilterMode::Linear,
                                              .compare = gpu::CompareFunction::LessEqual});
  r->linear_sampler_ = device.create_sampler({.label = "linear-sampler",
                                              .mag_filter = gpu::FilterMode::Linear,
                                              .min_filter = gpu::FilterMode::Linear,
                                              .mipmap_filter = gpu::FilterMode::Linear});
  r->nearest_sampler_ = device.create_sampler({.label = "nearest-sampler"});

  r->frame_buffer_ = device.create_buffer({.label = "frame-uniform",
                                           .size = sizeof(frame::FrameUniform),
                                           .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  const std::array frame_entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = r->frame_buffer_}}};
  r->frame_group_ = device.create_bind_group({.label = "frame", .layout = r->layouts_.frame, .entries = frame_entries});

  r->meshes_ = upload_scene_meshes(device);
  r->instances_ = InstanceBuffer::create(device, initial_instance_capacity);
  // Must come after the shadow view, samplers and environment are made, because TargetInputs
  // refers to them.
  r->rebuild_targets();
  // The frame timer exists only when the device supports timestamps; otherwise timer_ stays empty.
  if (r->profile_.timestamps) r->timer_ = timing::GpuTimer::create(device, r->queue_);
  r->painter_.set_screen(r->configuration_.width, r->configuration_.height);
  r->ui_pass_.emplace(device, r->queue_, r->view_format_);

  // GoldenHour matches the sun direction the environment was baked with above.
  r->time_of_day_ = profile::TimeOfDay::GoldenHour;
  r->exposure_ = profile::exposure(r->time_of_day_);
  // SSR starts enabled only when the preset gives it any steps.
  r->ssr_enabled_ = q.ssr_steps != 0;
  r->history_valid_ = false;
  return r;
}

void Renderer::configure_surface() { surface_.configure(configuration_); }

bool Renderer::render(const frame::Camera& world_camera, const DrawList& list, float time) {
  auto acquired = surface_.acquire();
  // Outdated, lost or suboptimal surfaces are reconfigured for the next call. Other statuses only
  // log. Either way, false means no frame was drawn.
  if (!acquired) {
    const gpu::SurfaceStatus status = acquired.error();
    if (status == gpu::SurfaceStatus::Outdated || status == gpu::SurfaceStatus::Lost ||
        status == gpu::SurfaceStatus::Suboptimal) {
      configure_surface();
    } else {
      vexa_core::log::logger(log_target)->debug("кадр пропущен: {}", gpu::status_name(status));
    }
    return false;
  }
  if (acquired->status == gpu::SurfaceStatus::Suboptimal) {
    // The suboptimal texture is released before reconfiguring, and the frame is skipped.
    acquired->texture = {};
    configure_surface();
    return false;
  }

  // Instances, camera and lights are all shifted by this same origin, so the values sent to the
  // GPU stay small near the eye.
  origin_ = frame::render_origin(world_camera.eye);
  // The buffer is grown before the upload, so the writes fit.
  instances_.reserve_for(device_, list);
  instances_.upload(queue_, list, origin_);

  frame::Camera camera = world_camera;
  camera.eye -= origin_;
  camera.target -= origin_;
  const glm::uvec2 size{targets_.width, targets_.height};
  const bool taa = quality_.taa;
  const FrameMatrices matrices = frame_matrices(camera, size, taa, frame_index_);
  const glm::vec3 sun_dir = profile::sun_direction(time_of_day_);
  // size comes from the targets, so its sides are at least 1.
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const frame::Cascades cascades =
      frame::compute_cascades(camera, aspect, sun_dir, active_splits(quality_), quality_.shadow_resolution);
  // Only cascades that have a shadow layer get their matrix written.
  for (std::size_t c = 0; c < std::min(cascades.count, cascades_.size()); ++c) {
    queue_.write_buffer(cascades_[c].buffer, 0, std::as_bytes(std::span(&cascades.items[c].view_proj, 1)));
  }

  // Relative lights in a fixed array: the uniform holds 16 at most anyway.
  std::array<frame::PointLight, frame::max_lights> lights{};
  const std::size_t light_count = std::min(list.lights.size(), frame::max_lights);
  // At most max_lights are copied, each made relative to the origin like the instances.
  for (std::size_t i = 0; i < light_count; ++i) {
    lights[i] = list.lights[i];
    lights[i].position -= origin_;
  }
  const FrameState state{.origin = origin_,
                         .relative_eye = camera.eye,
                         .sun_dir = sun_dir,
                         .size = size,
                         .time = time,
                         .exposure = exposure_,
                         .debug_view = debug_view_,
                         .taa = taa,
                         .history_valid = history_valid_,
                         .ssr_enabled = ssr_enabled_,
                         .frame_index = frame_index_,
                         .underwater = underwater_,
                         .prev_view_proj = prev_view_proj_,
                         .prev_origin = prev_origin_};
  // cascade_slots is the number of shadow layers, so the uniform never refers to a cascade without
  // a map.
  uniform_ = fill_frame_uniform(state, matrices, cascades, cascades_.size(), std::span(lights.data(), light_count),
                                quality_);
  // The previous matrices are replaced only after the uniform has used them. They are stored
  // unjittered, together with this frame's origin.
  prev_view_proj_ = matrices.unjittered;
  prev_origin_ = origin_;
  queue_.write_buffer(frame_buffer_, 0, uniform_.bytes());

  const targets::PostParams tonemap =
      tonemap_params(size, exposure_, debug_view_, quality_.bloom_intensity, !targets_.down.empty(), time);
  queue_.write_buffer(targets_.tonemap_params, 0, std::as_bytes(std::span(&tonemap, 1)));
  const targets::PostParams fxaa = fxaa_params(size, taa, quality_.fxaa, quality_.sharpen);
  queue_.write_buffer(targets_.fxaa_params, 0, std::as_bytes(std::span(&fxaa, 1)));

  // Pass timers replace the frame timer while pass timing is on, so only one of them brackets a
  // given frame.
  if (pass_timing_) {
    pass_timers_->begin_frame();
  } else if (timer_) {
    timer_->begin_frame();
  }
  // The surface texture changes only with a new configuration: its view is kept.
  if (surface_texture_.state() != acquired->texture.state()) {
    surface_texture_ = acquired->texture;
    surface_view_ = acquired->texture.create_view({.format = view_format_});
  }
  const gpu::TextureView& surface_view = surface_view_;
  gpu::CommandEncoder encoder = device_.create_command_encoder("frame");
  record_passes(encoder, surface_view, list);
  // The UI is drawn after all scene passes, onto the same surface view.
  ui_pass_->draw(device_, queue_, encoder, surface_view, painter_);
  if (pass_timing_) {
    pass_timers_->resolve(encoder);
  } else if (timer_) {
    timer_->resolve(encoder);
  }
  queue_.submit(encoder.finish());
  if (pass_timing_) {
    pass_timers_->after_submit();
  } else if (timer_) {
    timer_->after_submit();
  }

  surface_.present();
  // After the first presented frame, the history holds a previous frame until the targets are
  // rebuilt.
  ++frame_index_;
  history_valid_ = true;
  device_.poll();

  // When update_scale returns a scale, apply_scale stores it and rebuilds the targets for the next
  // frame.
  if (const auto scale = update_scale(scale_controller_, time, gpu_frame_ms(), quality_.render_scale, auto_scale_)) {
    apply_scale(*scale);
  }
  return true;
}

// With pass timing each pass has its own timer; otherwise the frame timer
// brackets the chain from the first shadow pass to the end of fxaa.
std::optional<gpu::RenderPassTimestampWrites> Renderer::timestamp_writes(Pass pass, bool first, bool last) const {
  if (pass_timing_) return pass_timers_->writes(pass, first, last);
  // The frame timer starts at the first shadow run and ends at the last fxaa run; no other pass
  // gets writes.
  if (!timer_ || !timer_->active()) return std::nullopt;
  if (pass == Pass::Shadow && first) return timer_->start_writes();
  if (pass == Pass::Fxaa && last) return timer_->end_writes();
  return std::nullopt;
}

void Renderer::record_passes(gpu::CommandEncoder& encoder, const gpu::TextureView& surface_view,
                             const DrawList& list) {
  // slot alternates 0, 1, 0, … with the frame. TAA writes history[1 - slot], so frame 4 (slot 0)
  // writes history[1] and frame 5 (slot 1) writes history[0]. The slot-indexed groups choose the
  // matching resources.
  const std::size_t slot = frame_index_ % 2;
  // One full-screen triangle into `target`; `first` and `last` place this run
  // among the runs of `pass` in the frame.
  const auto fullscreen = [&](Pass pass, const gpu::RenderPipeline& pipeline, const gpu::TextureView& target,
                              const gpu::BindGroup& group0, const gpu::BindGroup* group1, bool first = true,
                              bool last = true, gpu::LoadOp load = gpu::LoadOp::Clear) {
    const std::array attachments = {
        gpu::RenderPassColorAttachment{.view = target, .load = load, .clear_value = opaque_black}};
    gpu::RenderPass pass_encoder =
        encoder.begin_render_pass({.label = pass_names[static_cast<std::size_t>(pass)],
                                   .color_attachments = attachments,
                                   .timestamp_writes = timestamp_writes(pass, first, last)});
    pass_encoder.set_pipeline(pipeline);
    pass_encoder.set_bind_group(0, group0);
    if (group1 != nullptr) pass_encoder.set_bind_group(1, *group1);
    pass_encoder.draw(3, 1);
    pass_encoder.end();
  };

  // Each cascade clears its own layer to depth 1.0 and draws only the shadow-caster instances.
  for (std::size_t c = 0; c < cascades_.size(); ++c) {
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "shadow",
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = cascades_[c].view, .depth_clear_value = 1.0F},
         .timestamp_writes = timestamp_writes(Pass::Shadow, c == 0, c + 1 == cascades_.size())});
    pass.set_pipeline(pipelines_.shadow);
    pass.set_bind_group(0, cascades_[c].group);
    draw_scene(pass, meshes_, instances_.buffer, list, true);
    pass.end();
  }
  {
    // The normal and velocity targets are cleared, and the prepass writes the depth that the main
    // pass then reuses.
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = targets_.normal},
                                    gpu::RenderPassColorAttachment{.view = targets_.velocity}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "prepass",
         .color_attachments = attachments,
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = targets_.depth},
         .timestamp_writes = timestamp_writes(Pass::Prepass, true, true)});
    pass.set_pipeline(pipelines_.prepass);
    pass.set_bind_group(0, frame_group_);
    draw_scene(pass, meshes_, instances_.buffer, list, false);
    pass.end();
  }
  // The SSAO output is blurred into ao before the main pass. SSR runs into its own target with the
  // slot's group.
  fullscreen(Pass::Ssao, pipelines_.ssao, targets_.ao_raw, frame_group_, &targets_.ssao_group);
  fullscreen(Pass::SsaoBlur, pipelines_.ssao_blur, targets_.ao, frame_group_, &targets_.ssao_blur_group);
  fullscreen(Pass::Ssr, pipelines_.ssr, targets_.ssr, frame_group_, &targets_.ssr_groups[slot]);
  {
    // The main pass clears HDR to black and loads the prepass depth without writing it.
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = targets_.hdr, .clear_value = opaque_black}};
    gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "main",
         .color_attachments = attachments,
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = targets_.depth, .depth_load = gpu::LoadOp::Load},
         .timestamp_writes = timestamp_writes(Pass::Main, true, true)});
    pass.set_pipeline(pipelines_.main);
    pass.set_bind_group(0, frame_group_);
    pass.set_bind_group(1, targets_.lighting_group);
    draw_scene(pass, meshes_, instances_.buffer, list, false);
    // The sky is drawn after the geometry in the same pass, with the groups already bound.
    pass.set_pipeline(pipelines_.sky);
    pass.draw(3, 1);
    pass.end();
  }
  fullscreen(Pass::Taa, pipelines_.taa, targets_.history[1 - slot], frame_group_, &targets_.taa_groups[slot]);
  // Only the first bloom level takes a slot-dependent group. Every level is timed as one BloomDown
  // span.
  for (std::size_t k = 0; k < targets_.down.size(); ++k) {
    const gpu::BindGroup& group = k == 0 ? targets_.bloom_first_groups[slot] : targets_.down[k].bind_group;
    fullscreen(Pass::BloomDown, pipelines_.bloom_down, targets_.down[k].view, group, nullptr, k == 0,
               k + 1 == targets_.down.size());
  }
  for (std::size_t k = 0; k < targets_.up.size(); ++k) {
    // LoadOp::Load keeps the existing level contents, so the additive blend adds each upsample
    // onto them.
    fullscreen(Pass::BloomUp, pipelines_.bloom_up, targets_.up[k].view, targets_.up[k].bind_group, nullptr, k == 0,
               k + 1 == targets_.up.size(), gpu::LoadOp::Load);
  }
  // Tonemap writes to the 8-bit ldr target, and FXAA or sharpening writes from it to the surface.
  fullscreen(Pass::Tonemap, pipelines_.tonemap, targets_.ldr, targets_.tonemap_groups[slot], nullptr);
  fullscreen(Pass::Fxaa, pipelines_.fxaa, surface_view, targets_.fxaa_group, nullptr);
}

Culling Renderer::culling(const frame::Camera& camera) const {
  // Uses the internal target size and the current time of day's sun.
  return renderer::culling(camera, {targets_.width, targets_.height}, profile::sun_direction(time_of_day_), quality_);
}

void Renderer::rebuild_targets() {
  // The size is derived from the surface configuration and the current render scale.
  const glm::uvec2 size =
      internal_size({configuration_.width, configuration_.height}, quality_, profile_.max_texture_size);
  const targets::TargetInputs inputs{.shadow_map = shadow_array_,
                                     .shadow_sampler = shadow_sampler_,
                                     .env_specular = environment_.specular_view,
                                     .env_irradiance = environment_.irradiance_view,
                                     .linear_sampler = linear_sampler_,
                                     .nearest_sampler = nearest_sampler_};
  targets_ = targets::Targets::create(device_, layouts_, inputs, formats_, size.x, size.y, quality_.bloom_levels);
  // The new targets hold no previous frame, so TAA and SSR must not read history until a frame has
  // been presented.
  history_valid_ = false;
}

void Renderer::resize(std::uint32_t width, std::uint32_t height) {
  // A zero-sized window (for example, a minimized one) and an unchanged size are both ignored.
  if (width == 0 || height == 0) return;
  if (width == configuration_.width && height == configuration_.height) return;
  // Each side is capped at max_texture_size, like the first configuration.
  configuration_.width = std::min(width, profile_.max_texture_size);
  configuration_.height = std::min(height, profile_.max_texture_size);
  configure_surface();
  painter_.set_screen(configuration_.width, configuration_.height);
  rebuild_targets();
}

void Renderer::set_render_scale(float scale) {
  // A manual scale switches automatic scaling off. It is clamped to 0.25 .. 2, so 3 becomes 2.
  auto_scale_ = false;
  quality_.render_scale = std::clamp(scale, 0.25F, 2.0F);
  rebuild_targets();
}

void Renderer::apply_scale(float scale) {
  // Unlike set_render_scale, this leaves auto_scale_ as it is.
  vexa_core::log::logger(log_target)->info("масштаб рендера {} -> {}", quality_.render_scale, scale);
  quality_.render_scale = scale;
  rebuild_targets();
}

void Renderer::set_time_of_day(profile::TimeOfDay time) {
  time_of_day_ = time;
  exposure_ = profile::exposure(time);
  // The environment is baked again for the new sun. Its views feed the targets, which are
  // therefore rebuilt.
  environment_ = ibl::Environment::bake(device_, queue_, formats_.hdr, profile::sun_direction(time), quality_.env_size,
                                        quality_.env_samples);
  rebuild_targets();
}

// Only the frame timer is read here, not the per-pass timers.
std::optional<float> Renderer::gpu_frame_ms() const { return timer_ ? timer_->last_ms() : std::nullopt; }

bool Renderer::set_pass_timing(bool enabled) {
  // The timers are created at most once and kept when pass timing is turned off.
  if (enabled && !pass_timers_) pass_timers_ = PassTimers::create(device_, queue_);
  pass_timing_ = enabled && pass_timers_.has_value();
  // Returns false only when enabling was requested but no timers could be made.
  return pass_timing_ == enabled;
}

// Without pass timers, every entry is empty.
PassTimes Renderer::pass_ms() const { return pass_timers_ ? pass_timers_->last_ms() : PassTimes{}; }

RenderStats Renderer::stats() const {
  return {.gpu_ms = gpu_frame_ms(),
          .window_size = {configuration_.width, configuration_.height},
          .target_size = {targets_.width, targets_.height},
          .render_scale = quality_.render_scale,
          .tier = profile_.tier,
          .float_targets = profile_.float_targets,
          .backend = profile_.backend};
}

}  // namespace vexa_render::renderer
