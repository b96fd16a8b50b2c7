// Buffers, textures, views, samplers and query sets, and the queue's writes.

#include <epoxy/gl.h>

#include <algorithm>
#include <fmt/format.h>

#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace detail {

// Maps each format to the GL triple of sized internal format, client pixel format and client pixel
// type. The internal format sizes storage and views, and the other two describe the bytes given to
// clears and uploads. A value outside the listed enumerators falls through to RGBA8.
GlFormat gl_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::Rg16Float: return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::Rgba32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::Depth32Float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Maps each compare function one to one onto its GL constant. A value outside the enumerators
// becomes GL_ALWAYS, so the comparison passes for every texel.
GLenum gl_compare(CompareFunction function) {
  switch (function) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Always: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

// Each destructor makes the owning device's context current first, because GL deletes names in the
// current context and would otherwise act on another context's objects.
BufferState::~BufferState() {
  device->ensure_current();
  glDeleteBuffers(1, &name);
}

TextureState::~TextureState() {
  device->ensure_current();
  glDeleteTextures(1, &name);
}

TextureViewState::~TextureViewState() {
  device->ensure_current();
  // The device is told about the view before its GL name is deleted, while that name still
  // identifies this view and before a later view can be given the same number.
  device->forget_view(this);
  glDeleteTextures(1, &name);
}

SamplerState::~SamplerState() {
  device->ensure_current();
  glDeleteSamplers(1, &name);
}

QuerySetState::~QuerySetState() {
  device->ensure_current();
  // Deletes every query name of the set in one call. An empty set passes a count of zero.
  glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
}

namespace {

// sRGB and linear twins may view each other; every other view keeps the format.
bool view_compatible(TextureFormat texture, TextureFormat view) {
  // Folds the sRGB format onto its linear twin before comparing. A Rgba8UnormSrgb texture with a
  // Rgba8Unorm view maps to Rgba8Unorm on both sides and passes. Rgba16Float against Rgba32Float
  // stays unequal and fails.
  const auto linear = [](TextureFormat format) {
    return format == TextureFormat::Rgba8UnormSrgb ? TextureFormat::Rgba8Unorm : format;
  };
  return linear(texture) == linear(view);
}

GLenum gl_wrap(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
  }
  return GL_CLAMP_TO_EDGE;
}

// Always returns a mipmap variant that combines the minification filter with the mip filter. For
// example, Linear min with Nearest mip gives GL_LINEAR_MIPMAP_NEAREST.
GLenum gl_min_filter(FilterMode min, FilterMode mip) {
  if (min == FilterMode::Nearest) return mip == FilterMode::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
  return mip == FilterMode::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

// Texel reads without a sampler (texelFetch) need a complete texture; the GL
// default minification filter wants mip levels that a one-level texture lacks.
void make_complete_without_sampler(GLuint texture) {
  // Nearest filtering needs only the base level, so the texture counts as complete whatever its
  // level count. A sampler object bound to the unit overrides these parameters for sampled reads.
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

}  // namespace
}  // namespace detail

using detail::DeviceState;

// Buffers

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  // Passes empty contents, so the new buffer is only zero-cleared.
  return create_buffer_init(descriptor, {});
}

// Builds the state, reports oversized contents, creates immutable storage, zero-fills whatever the
// contents do not cover, uploads the contents and labels the GL name. An error is reported but
// still returns a working buffer.
Buffer Device::create_buffer_init(const BufferDescriptor& descriptor, std::span<const std::byte> contents) const {
  DeviceState& device = *state_;
  device.ensure_current();
  auto buffer = std::make_shared<detail::BufferState>();
  buffer->device = state_;
  buffer->label = std::string(descriptor.label);
  buffer->size = descriptor.size;
  buffer->usage = descriptor.usage;
  // Too much data is reported and then cut down to the buffer size so the upload cannot overrun
  // the storage. For example, 10 bytes into an 8-byte buffer writes only the first 8.
  if (contents.size() > descriptor.size) {
    device.report_error(fmt::format("buffer \"{}\": {} initial bytes do not fit in {}", descriptor.label,
                                    contents.size(), descriptor.size));
    contents = contents.first(descriptor.size);
  }
  glCreateBuffers(1, &buffer->name);
  GLbitfield flags = 0;
  if (any(descriptor.usage & BufferUsage::CopyDst)) flags |= GL_DYNAMIC_STORAGE_BIT;
  if (any(descriptor.usage & BufferUsage::MapRead)) flags |= GL_MAP_READ_BIT;
  // GL refuses empty storage; WebGPU allows empty buffers. Four bytes stand in.
  const auto storage = static_cast<GLsizeiptr>(std::max<std::uint64_t>(descriptor.size, 4));
  // Dynamic storage is always requested, whatever the usage, so the initial glNamedBufferSubData
  // below is allowed even for a buffer without CopyDst.
  glNamedBufferStorage(buffer->name, storage, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
  // WebGPU buffers start zeroed; GL leaves new storage undefined.
  if (contents.size() < descriptor.size) glClearNamedBufferData(buffer->name, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  // This runs after the clear. With 3 bytes of contents in an 8-byte buffer, bytes 0–2 hold the
  // contents and bytes 3–7 stay zero. When the contents fill the buffer the clear was skipped,
  // since every byte is written here.
  if (!contents.empty()) glNamedBufferSubData(buffer->name, 0, static_cast<GLsizeiptr>(contents.size()), contents.data());
  detail::label_object(GL_BUFFER, buffer->name, buffer->label);
  return Buffer(std::move(buffer));
}

std::uint64_t Buffer::size() const { return state_->size; }
BufferUsage Buffer::usage() const { return state_->usage; }
std::string_view Buffer::label() const { return state_->label; }
std::uint32_t Buffer::gl_name() const { return state_->name; }

// Every request is appended to device.pending_maps, rejected ones too. A rejected request carries
// its error and a null fence. An accepted one carries a fence placed after all GL commands issued
// so far, so the read can wait for the GPU to pass them.
void Buffer::map_read_async(std::uint64_t offset, std::uint64_t size, MapCallback callback) const {
  DeviceState& device = *state_->device;
  device.ensure_current();
  detail::PendingMap map{state_, offset, size, std::move(callback), nullptr, std::nullopt};
  if (!any(state_->usage & BufferUsage::MapRead)) {
    map.error = MapError::NotMappable;
  } else if (offset > state_->size || size > state_->size - offset) {
    map.error = MapError::OutOfRange;
  } else if (state_->map_pending) {
    map.error = MapError::AlreadyPending;
  } else {
    state_->map_pending = true;
    map.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }
  if (map.error) device.report_error(fmt::format("buffer \"{}\" cannot be mapped for reading", state_->label));
  device.pending_maps.push_back(std::move(map));
}

// Textures

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
  // Raises zero extents to 1, reports unsupported descriptors but still builds the texture,
  // allocates immutable storage for every mip level, makes it complete for texelFetch, zero-clears
  // every level and labels it.
  DeviceState& device = *state_;
  device.ensure_current();
  auto texture = std::make_shared<detail::TextureState>();
  texture->device = state_;
  texture->label = std::string(descriptor.label);
  texture->size = descriptor.size;
  // GL storage calls reject zero sizes. Width and height of zero are also reported below, while a
  // layer count of zero is raised without a report.
  texture->size.width = std::max(texture->size.width, 1U);
  texture->size.height = std::max(texture->size.height, 1U);
  texture->size.depth_or_array_layers = std::max(texture->size.depth_or_array_layers, 1U);
  texture->mip_level_count = std::max(descriptor.mip_level_count, 1U);
  texture->format = descriptor.format;
  texture->usage = descriptor.usage;
  // Tests the descriptor's own values, not the raised ones. Multisampling is only reported, and
  // the storage below is always single-sampled.
  if (descriptor.size.width == 0 || descriptor.size.height == 0 || descriptor.sample_count != 1) {
    device.report_error(fmt::format("texture \"{}\": empty size or multisampling is not supported", descriptor.label));
  }
  const GLenum internal_format = detail::gl_format(descriptor.format).internal_format;
  const auto width = static_cast<GLsizei>(texture->size.width);
  const auto height = static_cast<GLsizei>(texture->size.height);
  const auto levels = static_cast<GLsizei>(texture->mip_level_count);
  // One layer gives a 2D texture and more give a 2D array. The target is stored because
  // write_texture chooses the 2D or 3D upload by it.
  if (texture->size.depth_or_array_layers == 1) {
    texture->target = GL_TEXTURE_2D;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture->name);
    glTextureStorage2D(texture->name, levels, internal_format, width, height);
  } else {
    texture->target = GL_TEXTURE_2D_ARRAY;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &texture->name);
    glTextureStorage3D(texture->name, levels, internal_format, width, height,
                       static_cast<GLsizei>(texture->size.depth_or_array_layers));
  }
  detail::make_complete_without_sampler(texture->name);
  // WebGPU textures start zeroed; GL leaves new storage undefined.
  const detail::GlFormat format = detail::gl_format(descriptor.format);
  // Null data makes glClearTexImage fill the level with zeros. The format's own pixel format and
  // type are used, so a depth texture clears as GL_DEPTH_COMPONENT.
  for (GLint level = 0; level < levels; ++level) {
    glClearTexImage(texture->name, level, format.pixel_format, format.pixel_type, nullptr);
  }
  detail::label_object(GL_TEXTURE, texture->name, texture->label);
  return Texture(std::move(texture));
}

Extent3d Texture::size() const { return state_->size; }
std::uint32_t Texture::mip_level_count() const { return state_->mip_level_count; }
TextureFormat Texture::format() const { return state_->format; }
TextureUsage Texture::usage() const { return state_->usage; }
std::string_view Texture::label() const { return state_->label; }
std::uint32_t Texture::gl_name() const { return state_->name; }

// A default descriptor views every level and layer with the texture's format and label.
TextureView Texture::create_view() const { return create_view(TextureViewDescriptor{}); }

// Clamps the requested mip and layer ranges into the texture, fills in omitted values, and reports
// an error when clamping changed a request, when the dimension does not fit the layer count or
// when the format is incompatible. The view is still created from the clamped values.
TextureView Texture::create_view(const TextureViewDescriptor& descriptor) const {
  const detail::TextureState& texture = *state_;
  DeviceState& device = *texture.device;
  device.ensure_current();
  auto view = std::make_shared<detail::TextureViewState>();
  view->device = texture.device;
  view->texture = *this;
  view->label = std::string(descriptor.label.empty() ? std::string_view(texture.label) : descriptor.label);
  view->format = descriptor.format.value_or(texture.format);
  const std::uint32_t layers = texture.size.depth_or_array_layers;
  // For a 4-level texture, base 6 becomes base 3 and the count is clamped to the single remaining
  // level. range_ok then fails because 6 ≠ 3.
  view->base_mip_level = std::min(descriptor.base_mip_level, texture.mip_level_count - 1);
  view->mip_level_count = std::clamp(descriptor.mip_level_count.value_or(texture.mip_level_count - view->base_mip_level),
                                     1U, texture.mip_level_count - view->base_mip_level);
  view->base_array_layer = std::min(descriptor.base_array_layer, layers - 1);
  view->array_layer_count = std::clamp(descriptor.array_layer_count.value_or(layers - view->base_array_layer), 1U,
                                       layers - view->base_array_layer);
  // The default is D2 only when the texture itself has one layer. Picking one layer of a 6-layer
  // texture still gives D2Array.
  view->dimension = descriptor.dimension.value_or(view->array_layer_count == 1 && layers == 1
                                                      ? TextureViewDimension::D2
                                                      : TextureViewDimension::D2Array);
  // The size of the view's base level, at least 1. A 1000×600 texture viewed from level 3 gives
  // 125×75.
  view->width = std::max(texture.size.width >> view->base_mip_level, 1U);
  view->height = std::max(texture.size.height >> view->base_mip_level, 1U);

  // Each requested value is compared with its clamped value, so any difference means the request
  // did not fit. Omitted counts compare equal to themselves.
  const bool range_ok = descriptor.base_mip_level == view->base_mip_level &&
                        descriptor.base_array_layer == view->base_array_layer &&
                        descriptor.mip_level_count.value_or(view->mip_level_count) == view->mip_level_count &&
                        descriptor.array_layer_count.value_or(view->array_layer_count) == view->array_layer_count;
  // A cube needs exactly 6 layers and square faces, D2 needs one layer, and any other dimension
  // accepts every count.
  const bool dimension_ok = view->dimension == TextureViewDimension::Cube
                                ? view->array_layer_count == 6 && texture.size.width == texture.size.height
                                : view->dimension != TextureViewDimension::D2 || view->array_layer_count == 1;
  if (!range_ok || !dimension_ok || !detail::view_compatible(texture.format, view->format)) {
    device.report_error(fmt::format("texture view \"{}\" does not fit texture \"{}\"", view->label, texture.label));
  }

  // Any dimension other than D2Array or Cube keeps GL_TEXTURE_2D.
  GLenum target = GL_TEXTURE_2D;
  if (view->dimension == TextureViewDimension::D2Array) target = GL_TEXTURE_2D_ARRAY;
  if (view->dimension == TextureViewDimension::Cube) target = GL_TEXTURE_CUBE_MAP;
  // Texture views need a fresh name that was never bound.
  glGenTextures(1, &view->name);
  // The view shares the texture's storage over the clamped level and layer range. It reinterprets
  // that storage with the view format's internal format, for example sRGB over linear.
  glTextureView(view->name, target, texture.name, detail::gl_format(view->format).internal_format,
                view->base_mip_level, view->mip_level_count, view->base_array_layer, view->array_layer_count);
  // A view is its own texture object with its own parameters, so it needs its own completeness
  // settings.
  detail::make_complete_without_sampler(view->name);
  detail::label_object(GL_TEXTURE, view->name, view->label);
  return TextureView(std::move(view));
}

const Texture& TextureView::texture() const { return state_->texture; }
TextureFormat TextureView::format() const { return state_->format; }
TextureViewDimension TextureView::dimension() const { return state_->dimension; }
std::uint32_t TextureView::width() const { return state_->width; }
std::uint32_t TextureView::height() const { return state_->height; }
std::string_view TextureView::label() const { return state_->label; }
std::uint32_t TextureView::gl_name() const { return state_->name; }

// Samplers

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
  // comparison is set when a compare function is given, and filtering is set when any of the three
  // filters is Linear.
  state_->ensure_current();
  auto sampler = std::make_shared<detail::SamplerState>();
  sampler->device = state_;
  sampler->label = std::string(descriptor.label);
  sampler->comparison = descriptor.compare.has_value();
  sampler->filtering = descriptor.mag_filter == FilterMode::Linear || descriptor.min_filter == FilterMode::Linear ||
                       descriptor.mipmap_filter == FilterMode::Linear;
  glCreateSamplers(1, &sampler->name);
  const GLuint name = sampler->name;
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(detail::gl_wrap(descriptor.address_mode_u)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(detail::gl_wrap(descriptor.address_mode_v)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(detail::gl_wrap(descriptor.address_mode_w)));
  // Magnification uses only mag_filter. Minification folds in the mipmap filter through
  // gl_min_filter.
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, descriptor.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                      static_cast<GLint>(detail::gl_min_filter(descriptor.min_filter, descriptor.mipmap_filter)));
  // The LOD clamps are passed through unchanged and bound which levels the mipmap filters reach.
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, descriptor.lod_min_clamp);
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, descriptor.lod_max_clamp);
  // Without a compare function the GL default applies, which is no comparison.
  if (descriptor.compare) {
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(detail::gl_compare(*descriptor.compare)));
  }
  detail::label_object(GL_SAMPLER, name, sampler->label);
  return Sampler(std::move(sampler));
}

std::string_view Sampler::label() const { return state_->label; }
std::uint32_t Sampler::gl_name() const { return state_->name; }

// Query sets

QuerySet Device::create_query_set(const QuerySetDescriptor& descriptor) const {
  // The name vector is sized first so glCreateQueries writes into it. Every query is a timestamp
  // query and carries the set's label. A count of zero gives an empty set.
  state_->ensure_current();
  auto query_set = std::make_shared<detail::QuerySetState>();
  query_set->device = state_;
  query_set->label = std::string(descriptor.label);
  query_set->queries.resize(descriptor.count);
  glCreateQueries(GL_TIMESTAMP, static_cast<GLsizei>(descriptor.count), query_set->queries.data());
  for (const GLuint query : query_set->queries) detail::label_object(GL_QUERY, query, query_set->label);
  return QuerySet(std::move(query_set));
}

std::uint32_t QuerySet::count() const { return static_cast<std::uint32_t>(state_->queries.size()); }
std::string_view QuerySet::label() const { return state_->label; }

// Queue writes

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const {
  // Validates usage and range, then writes straight into the buffer's storage. A refused write is
  // reported and leaves the buffer unchanged.
  DeviceState& device = *state_;
  device.ensure_current();
  const detail::BufferState& target = *buffer.state();
  // The offset is tested before the subtraction so it cannot wrap. A 16-byte buffer refuses 8
  // bytes at offset 12 because 8 > 4. The message adds ", not a copy destination" only when
  // CopyDst is missing.
  if (!any(target.usage & BufferUsage::CopyDst) || offset > target.size || data.size() > target.size - offset) {
    device.report_error(fmt::format("write of {} bytes at {} into buffer \"{}\" ({} bytes{}) refused", data.size(),
                                    offset, target.label, target.size,
                                    any(target.usage & BufferUsage::CopyDst) ? "" : ", not a copy destination"));
    return;
  }
  // An empty write passes validation and then does nothing.
  if (data.empty()) return;
  glNamedBufferSubData(target.name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()), data.data());
}

// Computes how many bytes the layout spans, validates the destination, the row layout and the data
// size, then uploads through GL unpack state that describes the rows.
void Queue::write_texture(const ImageCopyTexture& destination, std::span<const std::byte> data,
                          const ImageDataLayout& layout, Extent3d size) const {
  DeviceState& device = *state_;
  device.ensure_current();
  const detail::TextureState& texture = *destination.texture.state();
  const std::uint32_t texel = texel_size(texture.format);
  // A rows_per_image of 0 means images packed back to back at size.height rows each.
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? size.height : layout.rows_per_image;
  // One past the last byte read. With offset 0, 256 bytes per row, 4 rows per image and a 60×4×2
  // copy of 4-byte texels, it is 256·4·1 + 256·3 + 60·4 = 2032. An empty extent needs 0 bytes.
  const std::uint64_t needed =
      size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0
          ? 0
          : layout.offset + std::uint64_t{layout.bytes_per_row} * rows_per_image * (size.depth_or_array_layers - 1) +
                std::uint64_t{layout.bytes_per_row} * (size.height - 1) + std::uint64_t{size.width} * texel;
  // The size of the target mip level, at least 1. Width 100 at level 2 gives 25.
  const std::uint32_t level_width = std::max(texture.size.width >> destination.mip_level, 1U);
  const std::uint32_t level_height = std::max(texture.size.height >> destination.mip_level, 1U);
  const bool fits = destination.mip_level < texture.mip_level_count &&
                    destination.origin.x + size.width <= level_width &&
                    destination.origin.y + size.height <= level_height &&
                    destination.origin.z + size.depth_or_array_layers <= texture.size.depth_or_array_layers;
  // bytes_per_row must be a whole number of texels because GL takes the row length in texels
  // below. 256 bytes per row with 4-byte texels becomes a row length of 64.
  if (!any(texture.usage & TextureUsage::CopyDst) || !fits || layout.bytes_per_row % texel != 0 ||
      layout.bytes_per_row < size.width * texel || rows_per_image < size.height || needed > data.size()) {
    device.report_error(fmt::format("write into texture \"{}\" refused: outside the texture, bad row layout, "
                                    "too little data or not a copy destination",
                                    texture.label));
    return;
  }
  // An empty copy is validated and then skipped.
  if (needed == 0) return;
  const detail::GlFormat format = detail::gl_format(texture.format);
  // Row length and image height let GL step over row and image padding in the source data.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / texel));
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(rows_per_image));
  // The upload starts layout.offset bytes into the data.
  const std::byte* pixels = data.data() + layout.offset;
  // A 2D texture takes a 2D upload. An array takes a 3D upload whose z origin is the first layer.
  if (texture.target == GL_TEXTURE_2D) {
    glTextureSubImage2D(texture.name, static_cast<GLint>(destination.mip_level), static_cast<GLint>(destination.origin.x),
                        static_cast<GLint>(destination.origin.y), static_cast<GLsizei>(size.width),
                        static_cast<GLsizei>(size.height), format.pixel_format, format.pixel_type, pixels);
  } else {
    glTextureSubImage3D(texture.name, static_cast<GLint>(destination.mip_level), static_cast<GLint>(destination.origin.x),
                        static_cast<GLint>(destination.origin.y), static_cast<GLint>(destination.origin.z),
                        static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                        static_cast<GLsizei>(size.depth_or_array_layers), format.pixel_format, format.pixel_type,
                        pixels);
  }
  // Resets to 0, GL's tightly packed default, so later uploads are not read with this layout.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// The command buffer is discarded, because its commands were already issued while recording.
// Submitting only flushes them to the GPU.
void Queue::submit(CommandBuffer&& commands) const {
  (void)commands;
  state_->ensure_current();
  // Commands ran as they were recorded; make sure the GPU gets them now.
  glFlush();
}

// A period of 1 converts timestamp ticks directly to nanoseconds.
float Queue::timestamp_period() const { return 1.0F; }  // GL timestamps count nanoseconds

}  // namespace vexa_render::gpu
