#pragma once
// The adapter, device and queue. One GL 4.5 core context stands behind all
// three; it is made by a surface (surface.hpp) and lives as long as anything
// made from it.
//
// Errors: as WebGPU reports object errors to the device rather than to the
// caller, so does this layer. GL debug output of error kind, GLSL compile and
// link failures and the layer's own validation failures are logged at error
// level under "vexa_render::gpu" and handed to the device's error hook, which
// tests set to fail the test.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vexa_render/gpu/descriptors.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/gpu/types.hpp"

namespace vexa_render::gpu {

namespace detail {
struct DeviceState;
}

struct AdapterInfo {
  std::string name;    // GL_RENDERER
  std::string vendor;  // GL_VENDOR
  std::string driver;  // GL_VERSION
  Backend backend = Backend::Gl;
};

// "OpenGL": the back end's name as the layer prints it.
std::string_view backend_name(Backend backend);

struct Limits {
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_array_layers = 0;
  std::uint32_t max_uniform_buffer_binding_size = 0;
};

struct Features {
  bool timestamp_query = false;
  bool compute_shaders = false;  // the layer offers no compute work, whatever GL can do
};

struct FormatFeatures {
  bool render_attachment = false;
  bool filterable = false;
};

using ErrorHook = std::function<void(std::string_view message)>;

class CommandEncoder;
class CommandBuffer;

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }

  const AdapterInfo& info() const;
  const Limits& limits() const;
  const Features& features() const;
  FormatFeatures format_features(TextureFormat format) const;

  // Called with every device error besides logging it; an empty hook removes it.
  void set_error_hook(ErrorHook hook) const;
  // Reports a device error: logged and handed to the hook.
  void report_error(std::string_view message) const;

  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  // A buffer whose first bytes are `contents` (the rest zero).
  Buffer create_buffer_init(const BufferDescriptor& descriptor, std::span<const std::byte> contents) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  QuerySet create_query_set(const QuerySetDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string_view label = {}) const;

  // Delivers finished read mappings to their callbacks. With wait set, blocks
  // until every mapping asked for so far has finished (tests only).
  void poll(bool wait = false) const;

  const std::shared_ptr<detail::DeviceState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::DeviceState> state_;
};

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}

  // Writes take effect in call order with the commands around them: a write
  // made after an encoder recorded a command is not seen by that command.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const;
  void write_texture(const ImageCopyTexture& destination, std::span<const std::byte> data,
                     const ImageDataLayout& layout, Extent3d size) const;
  void submit(CommandBuffer&& commands) const;
  // Nanoseconds per timestamp tick.
  float timestamp_period() const;

 private:
  std::shared_ptr<detail::DeviceState> state_;
};

}  // namespace vexa_render::gpu
