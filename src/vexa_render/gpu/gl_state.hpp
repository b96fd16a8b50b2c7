#pragma once
// The GPU layer's insides: what each handle points at. Only the layer's own
// sources include this file (it pulls in GL through libepoxy).

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/gpu/descriptors.hpp"
#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/gpu/slots.hpp"

namespace vexa_render::gpu::detail {

inline constexpr std::size_t max_color_attachments = 8;
inline constexpr std::size_t max_vertex_buffers = 8;

// A GL context and how to make it current; made by a surface.
struct Context {
  virtual ~Context() = default;
  virtual bool is_current() const = 0;
  virtual void make_current() const = 0;
};

struct TextureViewState;

// A framebuffer object for one combination of attachments, made on first use.
struct CachedFramebuffer {
  std::array<const TextureViewState*, max_color_attachments> colors{};
  const TextureViewState* depth = nullptr;
  GLuint framebuffer = 0;
};

struct BufferState;
struct BindGroupState;
struct RenderPipelineState;

// The state of the open render pass; one per device, reused by every pass so
// that a frame's passes allocate nothing.
struct PassState {
  DeviceState* device = nullptr;  // set while a pass is open
  GLuint framebuffer = 0;
  std::size_t color_count = 0;
  std::array<StoreOp, max_color_attachments> color_store{};
  bool has_depth = false;
  StoreOp depth_store = StoreOp::Store;
  std::optional<RenderPassTimestampWrites> timestamps;
  // The pass keeps its attachments (and so its framebuffer) alive until it ends.
  std::array<std::shared_ptr<TextureViewState>, max_color_attachments + 1> attachments{};

  std::shared_ptr<RenderPipelineState> pipeline;
  std::array<std::shared_ptr<BindGroupState>, max_bind_groups> groups{};
  struct VertexBinding {
    std::shared_ptr<BufferState> buffer;
    std::uint64_t offset = 0;
  };
  std::array<VertexBinding, max_vertex_buffers> vertex_buffers{};
  std::shared_ptr<BufferState> index_buffer;
  IndexFormat index_format = IndexFormat::Uint16;
  std::uint64_t index_offset = 0;
  bool buffers_dirty = true;

  // Everything a draw needs is in place: pipeline, groups, buffers in range.
  bool ready_to_draw(std::uint32_t vertex_end, std::uint32_t instance_end, bool indexed);
  // Lets go of every object the pass referred to.
  void reset();
};


struct PendingMap {
  // Weak: a buffer dropped before its mapping finished cancels it, as in WebGPU
  // (and the device, which holds the pending list, does not keep it alive).
  std::weak_ptr<BufferState> buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  MapCallback callback;
  GLsync fence = nullptr;
  std::optional<MapError> error;  // delivered at the next poll
};

struct DeviceState {
  std::unique_ptr<Context> context;
  std::string label;
  AdapterInfo info;
  Limits limits;
  Features features;
  ErrorHook error_hook;
  std::vector<CachedFramebuffer> framebuffers;
  std::vector<PendingMap> pending_maps;
  std::vector<PendingMap> delivering;  // reused by poll
  bool encoder_open = false;
  bool pass_open = false;
  PassState pass;

  DeviceState() = default;
  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;
  ~DeviceState();

  // Makes the context current when another one is; cheap when it already is.
  void ensure_current() const {
    if (!context->is_current()) context->make_current();
  }
  void report_error(std::string_view message) const;
  // The framebuffer for these attachments (cached); 0 after reporting an error.
  GLuint framebuffer_for(std::span<const TextureViewState* const> colors, const TextureViewState* depth);
  void forget_view(const TextureViewState* view);
};

// Sets up a fresh context: conventions, debug output, limits. Errors are texts.
std::expected<std::shared_ptr<DeviceState>, std::string> create_device_state(std::unique_ptr<Context> context,
                                                                             std::string_view label, bool debug);

// Labels a GL object; GL objects carry the labels of their WebGPU objects.
void label_object(GLenum identifier, GLuint name, std::string_view label);

struct BufferState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  GLuint name = 0;
  bool map_pending = false;
  ~BufferState();
};

struct TextureState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
  GLenum target = GL_TEXTURE_2D;
  GLuint name = 0;
  ~TextureState();
};

struct TextureViewState {
  std::shared_ptr<DeviceState> device;
  Texture texture;
  std::string label;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureViewDimension dimension = TextureViewDimension::D2;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 1;
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = 1;
  std::uint32_t width = 1;  // of the view's first level
  std::uint32_t height = 1;
  GLuint name = 0;  // a GL texture view
  ~TextureViewState();
};

struct SamplerState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  bool comparison = false;
  bool filtering = false;
  GLuint name = 0;
  ~SamplerState();
};

struct LayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::None;
  BindingType type;
  std::optional<std::uint32_t> sampler;  // for textures: the paired sampler's binding
  friend bool operator==(const LayoutEntry& a, const LayoutEntry& b);
};

struct BindGroupLayoutState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::vector<LayoutEntry> entries;  // by binding
};

// What binding a group does to GL: a uniform range or a texture unit.
struct GlBinding {
  bool is_texture = false;
  GLuint slot = 0;
  std::shared_ptr<BufferState> buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::shared_ptr<TextureViewState> view;
  std::shared_ptr<SamplerState> sampler;
};

struct BindGroupState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  BindGroupLayout layout;
  std::vector<GlBinding> bindings;  // slot = the binding; the group index is added when bound
  bool valid = true;
};

struct PipelineLayoutState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::vector<BindGroupLayout> groups;
};

struct CompiledEntry {
  ShaderStage stage = ShaderStage::None;
  std::string entry;
  GLuint shader = 0;
  bool ok = false;
};

struct ShaderModuleState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::string source;
  std::vector<CompiledEntry> compiled;
  ~ShaderModuleState();
  // The shader of one entry point for one stage, compiled on first use; 0 on failure (reported).
  GLuint shader_for(ShaderStage stage, std::string_view entry);
};

struct VertexSlot {
  bool used = false;
  std::uint64_t stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
};

struct RenderPipelineState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  PipelineLayout layout;
  bool valid = false;
  GLuint program = 0;
  GLuint vertex_array = 0;
  std::array<VertexSlot, max_vertex_buffers> vertex_slots{};
  PrimitiveState primitive;
  std::optional<DepthStencilState> depth_stencil;
  std::vector<ColorTargetState> targets;
  ~RenderPipelineState();
};

struct QuerySetState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  std::vector<GLuint> queries;
  ~QuerySetState();
};

// GL names of formats and enums.
struct GlFormat {
  GLenum internal_format;
  GLenum pixel_format;
  GLenum pixel_type;
};
GlFormat gl_format(TextureFormat format);
GLenum gl_compare(CompareFunction function);

}  // namespace vexa_render::gpu::detail
