/*
 * Builds the GL-backed device state and implements the Device methods that sit directly on it.
 * create_device_state makes the context current, rejects contexts older than GL 4.5, installs a
 * synchronous debug callback whose user pointer is the new state, sets WebGPU-style clip, sRGB and
 * pixel-store conventions, and reads limits and features. framebuffer_for keeps a cache of
 * framebuffers keyed by attachment view pointers, and forget_view drops the entries that use a
 * given view. Device::poll moves finished read mappings out of pending_maps, then maps each buffer
 * range, hands it to its callback and unmaps it.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <fmt/format.h>

#include "vexa_core/log.hpp"
#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace detail {
namespace {

std::shared_ptr<spdlog::logger> gpu_log() { return vexa_core::log::logger("vexa_render::gpu"); }

std::string_view debug_type_name(GLenum type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behaviour";
    case GL_DEBUG_TYPE_PORTABILITY: return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
    default: return "note";
  }
}

// Routes each message by source first, then type, then severity: compiler output goes to the debug
// log only; errors and undefined behaviour go through report_error, reaching the hook; high or
// medium severity becomes a warning; the rest is debug. A negative length is read as a
// null-terminated message.
void GLAPIENTRY on_debug_message(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                 const GLchar* message, const void* user) {
  const auto* device = static_cast<const DeviceState*>(user);
  const std::string_view text(message, length < 0 ? std::char_traits<char>::length(message) : std::size_t(length));
  // Compile and link failures are reported once, with the whole log, by the pipeline.
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) {
    gpu_log()->debug("GLSL: {}", text);
  } else if (type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR) {
    device->report_error(fmt::format("GL {} {}: {}", debug_type_name(type), id, text));
  } else if (severity == GL_DEBUG_SEVERITY_HIGH || severity == GL_DEBUG_SEVERITY_MEDIUM) {
    gpu_log()->warn("GL {} {}: {}", debug_type_name(type), id, text);
  } else {
    gpu_log()->debug("GL {} {}: {}", debug_type_name(type), id, text);
  }
}

// Negative results clamp to 0 rather than wrapping on the cast to unsigned, so -1 gives 0 and not
// 4294967295.
std::uint32_t get_integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return static_cast<std::uint32_t>(std::max(value, 0));
}

// glGetString returns null on failure; the field then holds an empty string instead of crashing
// the std::string build.
std::string get_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

}  // namespace

void label_object(GLenum identifier, GLuint name, std::string_view label) {
  if (label.empty()) return;
  glObjectLabel(identifier, name, static_cast<GLsizei>(label.size()), label.data());
}

// The context is made current first because the framebuffers and fences belong to it. The fences
// are those of mappings never delivered.
DeviceState::~DeviceState() {
  ensure_current();
  for (const CachedFramebuffer& cached : framebuffers) glDeleteFramebuffers(1, &cached.framebuffer);
  for (PendingMap& map : pending_maps) {
    if (map.fence != nullptr) glDeleteSync(map.fence);
  }
  // The callback's user pointer is this state; nothing may call it from now on.
  glDebugMessageCallback(nullptr, nullptr);
}

void DeviceState::report_error(std::string_view message) const {
  gpu_log()->error("{}: {}", label, message);
  if (error_hook) error_hook(message);
}

// Views are matched by pointer identity, so the same views in the same slot order reuse one
// framebuffer; the linear search suits the small cache. colors must not exceed
// max_color_attachments, the size of key.colors and draw_buffers.
GLuint DeviceState::framebuffer_for(std::span<const TextureViewState* const> colors, const TextureViewState* depth) {
  CachedFramebuffer key;
  std::copy(colors.begin(), colors.end(), key.colors.begin());
  key.depth = depth;
  for (const CachedFramebuffer& cached : framebuffers) {
    if (cached.colors == key.colors && cached.depth == key.depth) return cached.framebuffer;
  }
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  std::array<GLenum, max_color_attachments> draw_buffers{};
  // Attaches level 0 of the view's name; any dimension other than D2 goes through the layer call
  // with layer 0.
  const auto attach = [&](GLenum attachment, const TextureViewState* view) {
    if (view->dimension == TextureViewDimension::D2) {
      glNamedFramebufferTexture(framebuffer, attachment, view->name, 0);
    } else {
      glNamedFramebufferTextureLayer(framebuffer, attachment, view->name, 0, 0);
    }
  };
  for (std::size_t i = 0; i < colors.size(); ++i) {
    attach(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), colors[i]);
    draw_buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
  }
  // Fragment output i writes attachment i; with no colour views the count is 0 and the pass is
  // depth-only.
  glNamedFramebufferDrawBuffers(framebuffer, static_cast<GLsizei>(colors.size()), draw_buffers.data());
  if (depth != nullptr) attach(GL_DEPTH_ATTACHMENT, depth);
  const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
  // An incomplete framebuffer is deleted and never cached, so the next pass with the same views
  // builds it again and reports again.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &framebuffer);
    report_error(fmt::format("render pass attachments are not renderable together (status 0x{:x})", status));
    return 0;
  }
  key.framebuffer = framebuffer;
  framebuffers.push_back(key);
  return framebuffer;
}

// Each cache key is a raw view pointer, so a cached framebuffer left behind could match a later
// view that reuses the same address while still attached to the old texture.
void DeviceState::forget_view(const TextureViewState* view) {
  std::erase_if(framebuffers, [&](const CachedFramebuffer& cached) {
    const bool uses = cached.depth == view || std::ranges::find(cached.colors, view) != cached.colors.end();
    if (uses) glDeleteFramebuffers(1, &cached.framebuffer);
    return uses;
  });
}

std::expected<std::shared_ptr<DeviceState>, std::string> create_device_state(std::unique_ptr<Context> context,
                                                                             std::string_view label, bool debug) {
  context->make_current();
  // epoxy encodes the version as major times ten plus minor, so a 4.3 context yields 43 and the
  // message prints "4.3".
  if (epoxy_gl_version() < 45) {
    return std::unexpected(fmt::format("OpenGL 4.5 is needed, the context offers {}.{}", epoxy_gl_version() / 10,
                                       epoxy_gl_version() % 10));
  }
  auto device = std::make_shared<DeviceState>();
  device->context = std::move(context);
  device->label = std::string(label);
  device->info = AdapterInfo{get_string(GL_RENDERER), get_string(GL_VENDOR), get_string(GL_VERSION), Backend::Gl};

  glEnable(GL_DEBUG_OUTPUT);
  // Synchronous, so that an error is reported inside the call that caused it.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  // The raw pointer is why the destructor clears the callback before the state is freed.
  glDebugMessageCallback(on_debug_message, device.get());
  // Our own debug groups would come back as messages; they carry no news.
  glDebugMessageControl(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PUSH_GROUP, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  glDebugMessageControl(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_POP_GROUP, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  // Without debug, notification-severity messages from every source and type are turned off.
  if (!debug) {
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
  }

  // WebGPU's conventions: clip-space y up with the first texel row at the top
  // of the image, and depth 0..1 (reversed depth keeps its float precision).
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Writes to sRGB attachments encode and reads decode, as in WebGPU.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glDisable(GL_DITHER);
  // Alignment 1 means rows are tightly packed: a 3-pixel RGB8 row is 9 bytes, not padded to 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  device->limits.max_texture_dimension_2d = get_integer(GL_MAX_TEXTURE_SIZE);
  device->limits.max_texture_array_layers = get_integer(GL_MAX_ARRAY_TEXTURE_LAYERS);
  device->limits.max_uniform_buffer_binding_size = get_integer(GL_MAX_UNIFORM_BLOCK_SIZE);
  GLint timestamp_bits = 0;
  // Zero counter bits means the context keeps no timestamps, so the feature stays off.
  glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &timestamp_bits);
  device->features.timestamp_query = timestamp_bits > 0;
  return device;
}

}  // namespace detail

using detail::DeviceState;

std::string_view backend_name(Backend backend) {
  switch (backend) {
    case Backend::Gl: return "OpenGL";
  }
  // Reached only for a value outside the enum, so the function returns a name in every case.
  return "OpenGL";
}

const AdapterInfo& Device::info() const { return state_->info; }
const Limits& Device::limits() const { return state_->limits; }
const Features& Device::features() const { return state_->features; }

// Asks about the 2-D texture target only; each feature counts only on full support, so caveat
// support reads as false.
FormatFeatures Device::format_features(TextureFormat format) const {
  state_->ensure_current();
  const GLenum internal_format = detail::gl_format(format).internal_format;
  GLint renderable = GL_NONE;
  GLint filter = GL_NONE;
  glGetInternalformativ(GL_TEXTURE_2D, internal_format, GL_FRAMEBUFFER_RENDERABLE, 1, &renderable);
  glGetInternalformativ(GL_TEXTURE_2D, internal_format, GL_FILTER, 1, &filter);
  return FormatFeatures{renderable == GL_FULL_SUPPORT, filter == GL_FULL_SUPPORT};
}

void Device::set_error_hook(ErrorHook hook) const { state_->error_hook = std::move(hook); }
void Device::report_error(std::string_view message) const { state_->report_error(message); }

CommandEncoder Device::create_command_encoder(std::string_view label) const { return CommandEncoder(state_, label); }

void Device::poll(bool wait) const {
  DeviceState& device = *state_;
  device.ensure_current();
  // When waiting, each map is waited on in 100 ms steps until its fence signals; when not, a zero
  // timeout just samples the fence once.
  constexpr GLuint64 wait_step_ns = 100'000'000;
  // Finished maps move to `delivering` first: a callback may ask for a new map.
  auto& pending = device.pending_maps;
  std::size_t write = 0;
  for (std::size_t read = 0; read < pending.size(); ++read) {
    detail::PendingMap& map = pending[read];
    // A mapping that already carries an error is ready without touching its fence.
    bool ready = map.error.has_value();
    while (!ready) {
      const GLenum status = glClientWaitSync(map.fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? wait_step_ns : 0);
      // A failed wait counts as ready so the loop cannot spin forever; the range is then mapped
      // like any other.
      ready = status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_WAIT_FAILED;
      if (!wait) break;
    }
    if (ready) {
      device.delivering.push_back(std::move(map));
    } else {
      // Unfinished maps are compacted toward the front in their original order, and the tail is
      // erased after the loop.
      if (write != read) pending[write] = std::move(map);
      ++write;
    }
  }
  pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(write), pending.end());
  // Callbacks run only after pending_maps is compacted, so a callback that requests a new mapping
  // appends safely. A buffer that no longer exists gets BufferDropped; a recorded error is passed
  // on; otherwise map_pending is cleared and the range is mapped.
  for (detail::PendingMap& map : device.delivering) {
    if (map.fence != nullptr) glDeleteSync(map.fence);
    const std::shared_ptr<detail::BufferState> buffer = map.buffer.lock();
    if (buffer == nullptr) {
      map.callback(std::unexpected(MapError::BufferDropped));
      continue;
    }
    if (map.error) {
      map.callback(std::unexpected(*map.error));
      continue;
    }
    buffer->map_pending = false;
    const void* data = glMapNamedBufferRange(buffer->name, static_cast<GLintptr>(map.offset),
                                             static_cast<GLsizeiptr>(map.size), GL_MAP_READ_BIT);
    if (data == nullptr) {
      map.callback(std::unexpected(MapError::DeviceLost));
      continue;
    }
    // The span is valid only during the callback, since the buffer is unmapped right after it
    // returns.
    map.callback(std::span(static_cast<const std::byte*>(data), map.size));
    glUnmapNamedBuffer(buffer->name);
  }
  device.delivering.clear();
}

}  // namespace vexa_render::gpu
