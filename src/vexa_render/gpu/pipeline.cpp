// Shader modules and render pipelines. A module is GLSL text with several entry
// points; each (stage, entry point) compiles once, on first use by a pipeline,
// with a main that calls the entry (see shaders/module.hpp).

#include <epoxy/gl.h>

#include <fmt/format.h>

#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace detail {
namespace {

// Accepts only ASCII letters, digits and underscores, not starting with a digit; an empty name
// fails. The entry name is pasted into a #define and the generated main, so any other character
// would change the shader text. For example "vs_main" passes, while "2d" and "a-b" fail.
bool is_identifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The reported length counts the terminating NUL. The string gets at least one byte so the buffer
// is writable even when the log is empty (length 0). Trailing NULs and newlines are then trimmed
// so the message ends cleanly.
std::string info_log_of_shader(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Works the same way as info_log_of_shader, but reads a program's link log.
std::string info_log_of_program(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

struct GlVertexFormat {
  GLint components;
  GLenum type;
  bool integer;
};

// Gives the component count, the GL type, and whether the attribute is integer. The final return
// is only reached for values outside the listed enumerators.
GlVertexFormat gl_vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float32: return {1, GL_FLOAT, false};
    case VertexFormat::Float32x2: return {2, GL_FLOAT, false};
    case VertexFormat::Float32x3: return {3, GL_FLOAT, false};
    case VertexFormat::Float32x4: return {4, GL_FLOAT, false};
    case VertexFormat::Uint32: return {1, GL_UNSIGNED_INT, true};
  }
  return {4, GL_FLOAT, false};
}

}  // namespace

// GL deletes act on the current context, so the module's context is made current first. Entries
// that never got a shader hold 0, which glDeleteShader ignores.
ShaderModuleState::~ShaderModuleState() {
  device->ensure_current();
  for (const CompiledEntry& compiled_entry : compiled) glDeleteShader(compiled_entry.shader);
}

// Lookup is a linear search on (stage, entry). Failed entries are cached too, so a bad entry point
// is reported once and later calls just return 0. Any stage other than Vertex is compiled as a
// fragment shader.
GLuint ShaderModuleState::shader_for(ShaderStage stage, std::string_view entry) {
  for (const CompiledEntry& compiled_entry : compiled) {
    if (compiled_entry.stage == stage && compiled_entry.entry == entry) return compiled_entry.ok ? compiled_entry.shader : 0;
  }
  const bool vertex = stage == ShaderStage::Vertex;
  const std::string_view stage_name = vertex ? "vertex" : "fragment";
  CompiledEntry compiled_entry{stage, std::string(entry), 0, false};
  // The rejected name is still recorded with ok false, so repeated pipelines using it get 0
  // without a second report.
  if (!is_identifier(entry)) {
    device->report_error(fmt::format("shader module \"{}\": \"{}\" is no entry point name", label, entry));
    compiled.push_back(std::move(compiled_entry));
    return 0;
  }
  // One main per stage that calls the entry point; #line keeps compiler
  // messages on the lines of the module text.
  const std::string prelude = fmt::format(
      "#version 450 core\n"
      "#define VEXA_{} 1\n"
      "#define VEXA_ENTRY_{} 1\n"
      "#define VEXA_BINDING(group, binding) ((group) * {} + (binding))\n"
      "#line 1\n",
      vertex ? "VERTEX" : "FRAGMENT", entry, max_bindings_per_group);
  // The leading newline keeps main off the module's last line. The doubled braces are fmt escapes,
  // so entry "vs_main" yields "void main() { vs_main(); }".
  const std::string epilogue = fmt::format("\nvoid main() {{ {}(); }}\n", entry);
  // The three strings are compiled as one source, in this order. A null length array means each
  // string is read up to its NUL.
  const std::array<const GLchar*, 3> texts = {prelude.c_str(), source.c_str(), epilogue.c_str()};
  const GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), nullptr);
  glCompileShader(shader);
  label_object(GL_SHADER, shader, fmt::format("{}:{}", label, entry));
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // The shader name is kept even when compilation fails, so the destructor deletes it.
  compiled_entry.shader = shader;
  compiled_entry.ok = status == GL_TRUE;
  if (!compiled_entry.ok) {
    device->report_error(fmt::format("shader module \"{}\", {} entry point {}, does not compile:\n{}", label,
                                     stage_name, entry, info_log_of_shader(shader)));
  }
  compiled.push_back(std::move(compiled_entry));
  return status == GL_TRUE ? shader : 0;
}

// Deleting name 0, for a program or vertex array that was never created, is ignored by GL.
RenderPipelineState::~RenderPipelineState() {
  device->ensure_current();
  glDeleteProgram(program);
  glDeleteVertexArrays(1, &vertex_array);
}

}  // namespace detail

using detail::DeviceState;

// No GL work happens here, so no context needs to be current. Label and source are copied into
// owned strings, so the descriptor's views need not outlive the call.
ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  auto module = std::make_shared<detail::ShaderModuleState>();
  module->device = state_;
  module->label = std::string(descriptor.label);
  module->source = std::string(descriptor.source);
  return ShaderModule(std::move(module));
}

std::string_view ShaderModule::label() const { return state_->label; }
std::string_view ShaderModule::source() const { return state_->source; }

// Always returns a pipeline; any problem only clears valid. fail reports each problem and lets
// creation continue, so every check runs and the GL objects still exist for the destructor to
// delete.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  DeviceState& device = *state_;
  device.ensure_current();
  auto pipeline = std::make_shared<detail::RenderPipelineState>();
  pipeline->device = state_;
  pipeline->label = std::string(descriptor.label);
  pipeline->layout = descriptor.layout;
  pipeline->primitive = descriptor.primitive;
  pipeline->depth_stencil = descriptor.depth_stencil;
  if (descriptor.fragment) {
    pipeline->targets.assign(descriptor.fragment->targets.begin(), descriptor.fragment->targets.end());
  }
  bool valid = true;
  const auto fail = [&](std::string_view why) {
    device.report_error(fmt::format("render pipeline \"{}\": {}", descriptor.label, why));
    valid = false;
  };
  if (pipeline->targets.size() > detail::max_color_attachments) fail("too many colour targets");
  if (descriptor.depth_stencil && descriptor.depth_stencil->bias.clamp != 0.0F) fail("depth bias clamp is not supported");
  if (!descriptor.layout) fail("no pipeline layout");

  // The vertex layout lives in the pipeline's vertex array; buffers are attached per draw.
  glCreateVertexArrays(1, &pipeline->vertex_array);
  detail::label_object(GL_VERTEX_ARRAY, pipeline->vertex_array, pipeline->label);
  if (descriptor.vertex.buffers.size() > detail::max_vertex_buffers) fail("too many vertex buffers");
  // Only the first max_vertex_buffers layouts are applied, even after the overflow is reported.
  for (std::size_t slot = 0; slot < std::min(descriptor.vertex.buffers.size(), detail::max_vertex_buffers); ++slot) {
    const VertexBufferLayout& buffer = descriptor.vertex.buffers[slot];
    // A slot counts as used only if it has attributes. Stride and step mode are kept because
    // buffers are attached at draw time.
    pipeline->vertex_slots[slot] = {!buffer.attributes.empty(), buffer.array_stride, buffer.step_mode};
    const auto binding = static_cast<GLuint>(slot);
    // Divisor 1 advances the buffer once per instance; 0 advances it per vertex.
    glVertexArrayBindingDivisor(pipeline->vertex_array, binding, buffer.step_mode == VertexStepMode::Instance ? 1 : 0);
    for (const VertexAttribute& attribute : buffer.attributes) {
      const auto [components, type, integer] = detail::gl_vertex_format(attribute.format);
      glEnableVertexArrayAttrib(pipeline->vertex_array, attribute.shader_location);
      if (integer) {
        glVertexArrayAttribIFormat(pipeline->vertex_array, attribute.shader_location, components, type,
                                   static_cast<GLuint>(attribute.offset));
      } else {
        glVertexArrayAttribFormat(pipeline->vertex_array, attribute.shader_location, components, type, GL_FALSE,
                                  static_cast<GLuint>(attribute.offset));
      }
      glVertexArrayAttribBinding(pipeline->vertex_array, attribute.shader_location, binding);
    }
  }

  // A missing module or a failed compile yields 0. Compile failures were already reported by
  // shader_for.
  const GLuint vertex_shader =
      descriptor.vertex.module ? descriptor.vertex.module.state()->shader_for(ShaderStage::Vertex,
                                                                              descriptor.vertex.entry_point)
                               : 0;
  GLuint fragment_shader = 0;
  // The fragment stage is optional; without it the program links with the vertex shader alone.
  if (descriptor.fragment) {
    fragment_shader = descriptor.fragment->module ? descriptor.fragment->module.state()->shader_for(
                                                        ShaderStage::Fragment, descriptor.fragment->entry_point)
                                                  : 0;
    if (fragment_shader == 0) valid = false;
  }
  if (vertex_shader == 0) valid = false;
  // The program is created even for an invalid pipeline, so gl_program and the destructor always
  // have a name.
  pipeline->program = glCreateProgram();
  detail::label_object(GL_PROGRAM, pipeline->program, pipeline->label);
  if (valid) {
    glAttachShader(pipeline->program, vertex_shader);
    if (fragment_shader != 0) glAttachShader(pipeline->program, fragment_shader);
    glLinkProgram(pipeline->program);
    GLint status = GL_FALSE;
    glGetProgramiv(pipeline->program, GL_LINK_STATUS, &status);
    // Once linked, the program no longer needs the shaders attached. The module still owns them
    // and reuses them for other pipelines.
    glDetachShader(pipeline->program, vertex_shader);
    if (fragment_shader != 0) glDetachShader(pipeline->program, fragment_shader);
    if (status != GL_TRUE) fail(fmt::format("stages do not link:\n{}", detail::info_log_of_program(pipeline->program)));
  }
  pipeline->valid = valid;
  return RenderPipeline(std::move(pipeline));
}

// These accessors dereference state_, so the handle must not be empty.
std::string_view RenderPipeline::label() const { return state_->label; }
bool RenderPipeline::valid() const { return state_->valid; }
std::uint32_t RenderPipeline::gl_program() const { return state_->program; }

}  // namespace vexa_render::gpu
