#pragma once
// Descriptors of the objects a Device creates, as in WebGPU. Spans and string
// views in a descriptor are read during the call only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/gpu/types.hpp"

namespace vexa_render::gpu {

struct BufferDescriptor {
  std::string_view label{};
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
};

// 2-D textures; depth_or_array_layers > 1 makes an array (six layers can be
// viewed as a cube).
struct TextureDescriptor {
  std::string_view label{};
  Extent3d size{};
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;  // only 1 is supported
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
};

// Unset fields follow the texture (all remaining levels and layers; 2-D for one
// layer, 2-D array otherwise).
struct TextureViewDescriptor {
  std::string_view label{};
  std::optional<TextureFormat> format{};  // an sRGB/linear twin of the texture's format
  std::optional<TextureViewDimension> dimension{};
  std::uint32_t base_mip_level = 0;
  std::optional<std::uint32_t> mip_level_count{};
  std::uint32_t base_array_layer = 0;
  std::optional<std::uint32_t> array_layer_count{};
};

struct SamplerDescriptor {
  std::string_view label{};
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0F;
  float lod_max_clamp = 32.0F;
  std::optional<CompareFunction> compare{};
};

// Binding kinds of a bind-group layout entry.
struct UniformBufferBinding {};

enum class SamplerBindingType : std::uint8_t { Filtering, NonFiltering, Comparison };
struct SamplerBinding {
  SamplerBindingType type = SamplerBindingType::Filtering;
};

enum class TextureSampleType : std::uint8_t { Float, UnfilterableFloat, Depth };
struct TextureBinding {
  TextureSampleType sample_type = TextureSampleType::Float;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  // The binding of the sampler this texture is sampled through. Unset: the
  // group's first sampler that WebGPU would accept with it (a comparison sampler
  // for Depth, a filtering one for Float, a non-filtering one for
  // UnfilterableFloat); none when the group has no such sampler, for textures
  // read only with texelFetch.
  std::optional<std::uint32_t> sampler{};
};

using BindingType = std::variant<UniformBufferBinding, SamplerBinding, TextureBinding>;

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;  // below max_bindings_per_group
  ShaderStage visibility = ShaderStage::Fragment;
  BindingType type{};
};

struct BindGroupLayoutDescriptor {
  std::string_view label{};
  std::span<const BindGroupLayoutEntry> entries{};
};

struct BufferBinding {
  Buffer buffer{};
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size{};  // unset: to the end of the buffer
};

using BindingResource = std::variant<BufferBinding, Sampler, TextureView>;

struct BindGroupEntry {
  std::uint32_t binding = 0;
  BindingResource resource{};
};

struct BindGroupDescriptor {
  std::string_view label{};
  BindGroupLayout layout{};
  std::span<const BindGroupEntry> entries{};
};

struct PipelineLayoutDescriptor {
  std::string_view label{};
  std::span<const BindGroupLayout> bind_group_layouts{};
};

struct ShaderModuleDescriptor {
  std::string_view label{};
  std::string_view source{};
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::span<const VertexAttribute> attributes{};
};

struct VertexState {
  ShaderModule module{};
  std::string_view entry_point{};
  std::span<const VertexBufferLayout> buffers{};
};

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  bool unclipped_depth = false;
};

// In depth units of the attachment (GL polygon-offset units), as in WebGPU.
struct DepthBiasState {
  std::int32_t constant = 0;
  float slope_scale = 0.0F;
  float clamp = 0.0F;  // only 0 (no clamp) is supported
};

// Stencil is always inert (compare Always, Keep, masks 0).
struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  DepthBiasState bias{};
};

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color{};
  BlendComponent alpha{};
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend{};
  ColorWrites write_mask = ColorWrites::All;
};

struct FragmentState {
  ShaderModule module{};
  std::string_view entry_point{};
  std::span<const ColorTargetState> targets{};
};

// One sample per pixel, full mask, no alpha-to-coverage: the only multisample state.
struct RenderPipelineDescriptor {
  std::string_view label{};
  PipelineLayout layout{};
  VertexState vertex{};
  PrimitiveState primitive{};
  std::optional<DepthStencilState> depth_stencil{};
  std::optional<FragmentState> fragment{};
};

struct QuerySetDescriptor {
  std::string_view label{};
  std::uint32_t count = 0;  // timestamp queries only
};

struct RenderPassColorAttachment {
  TextureView view{};
  LoadOp load = LoadOp::Clear;
  StoreOp store = StoreOp::Store;
  Color clear_value{};
};

struct RenderPassDepthStencilAttachment {
  TextureView view{};
  LoadOp depth_load = LoadOp::Clear;
  StoreOp depth_store = StoreOp::Store;
  float depth_clear_value = 0.0F;
};

struct RenderPassTimestampWrites {
  QuerySet query_set{};
  std::optional<std::uint32_t> beginning_of_pass_write_index{};
  std::optional<std::uint32_t> end_of_pass_write_index{};
};

struct RenderPassDescriptor {
  std::string_view label{};
  std::span<const RenderPassColorAttachment> color_attachments{};
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment{};
  std::optional<RenderPassTimestampWrites> timestamp_writes{};
};

// Where a texture copy starts: one mip level, a texel origin (z = array layer).
struct ImageCopyTexture {
  Texture texture{};
  std::uint32_t mip_level = 0;
  Origin3d origin{};
};

// How texel rows lie in a byte span: rows top to bottom.
struct ImageDataLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;  // 0: the copy's height
};

}  // namespace vexa_render::gpu
