#pragma once
// Handles of GPU objects. Like WebGPU's, they are reference-counted: copying a
// handle shares the object, and an object lives while any handle, view or bind
// group refers to it. Every object keeps the GL context alive, so handles may
// outlive the Device handle they came from. A default-constructed handle is
// empty. All objects belong to the thread that owns the context (the main one).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "vexa_render/gpu/types.hpp"

namespace vexa_render::gpu {

namespace detail {
struct BufferState;
struct TextureState;
struct TextureViewState;
struct SamplerState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct RenderPipelineState;
struct QuerySetState;
}  // namespace detail

// Why an asynchronous read mapping failed.
enum class MapError : std::uint8_t { NotMappable, OutOfRange, AlreadyPending, DeviceLost, BufferDropped };

// The bytes of a finished read mapping; valid only during the callback (the
// layer unmaps the buffer when the callback returns).
using MapCallback = std::function<void(std::expected<std::span<const std::byte>, MapError>)>;

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }

  std::uint64_t size() const;
  BufferUsage usage() const;
  std::string_view label() const;
  std::uint32_t gl_name() const;

  // Asks for a read mapping of [offset, offset + size) once the GPU has finished
  // every command submitted before this call. The callback runs inside a later
  // Device::poll on this thread; the CPU never waits unless poll is told to.
  void map_read_async(std::uint64_t offset, std::uint64_t size, MapCallback callback) const;

  const std::shared_ptr<detail::BufferState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BufferState> state_;
};

class TextureView;
struct TextureViewDescriptor;

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }

  Extent3d size() const;
  std::uint32_t mip_level_count() const;
  TextureFormat format() const;
  TextureUsage usage() const;
  std::string_view label() const;
  std::uint32_t gl_name() const;

  TextureView create_view(const TextureViewDescriptor& descriptor) const;
  // The default view: every mip level and layer, 2-D for one layer, a 2-D array otherwise.
  TextureView create_view() const;

  const std::shared_ptr<detail::TextureState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TextureState> state_;
};

// A view keeps its texture alive.
class TextureView {
 public:
  TextureView() = default;
  explicit TextureView(std::shared_ptr<detail::TextureViewState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }

  const Texture& texture() const;
  TextureFormat format() const;
  TextureViewDimension dimension() const;
  // Size of the view's first mip level.
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::string_view label() const;
  std::uint32_t gl_name() const;

  const std::shared_ptr<detail::TextureViewState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TextureViewState> state_;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<detail::SamplerState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  std::uint32_t gl_name() const;
  const std::shared_ptr<detail::SamplerState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::SamplerState> state_;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  const std::shared_ptr<detail::BindGroupLayoutState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupLayoutState> state_;
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<detail::BindGroupState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  const BindGroupLayout& layout() const;
  const std::shared_ptr<detail::BindGroupState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::BindGroupState> state_;
};

class PipelineLayout {
 public:
  PipelineLayout() = default;
  explicit PipelineLayout(std::shared_ptr<detail::PipelineLayoutState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  const std::shared_ptr<detail::PipelineLayoutState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::PipelineLayoutState> state_;
};

// Shader source text (GLSL 4.50 without #version, see shaders/module.hpp); it is
// compiled per entry point when a pipeline uses it.
class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  std::string_view source() const;
  const std::shared_ptr<detail::ShaderModuleState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::ShaderModuleState> state_;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::string_view label() const;
  // False when a stage failed to compile or link (reported as a device error);
  // draws with an invalid pipeline are skipped.
  bool valid() const;
  std::uint32_t gl_program() const;
  const std::shared_ptr<detail::RenderPipelineState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::RenderPipelineState> state_;
};

class QuerySet {
 public:
  QuerySet() = default;
  explicit QuerySet(std::shared_ptr<detail::QuerySetState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  std::uint32_t count() const;
  std::string_view label() const;
  const std::shared_ptr<detail::QuerySetState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::QuerySetState> state_;
};

}  // namespace vexa_render::gpu
