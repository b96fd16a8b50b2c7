// Command encoders and render passes, recorded straight into the GL context.

#include <epoxy/gl.h>

#include <fmt/format.h>

#include <utility>

#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace detail {

namespace {

// Maps blend factors one to one onto GL enums; a value outside the enumerators falls back to
// GL_ONE.
GLenum gl_blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Src: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return GL_DST_COLOR;
    case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// Same mapping for blend operations, falling back to addition.
GLenum gl_blend_operation(BlendOperation operation) {
  switch (operation) {
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Maps topology onto GL primitive modes, falling back to triangles.
GLenum gl_topology(PrimitiveTopology topology) {
  switch (topology) {
    case PrimitiveTopology::PointList: return GL_POINTS;
    case PrimitiveTopology::LineList: return GL_LINES;
    case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
    case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
  }
  return GL_TRIANGLES;
}

// The whole fixed-function state of a pipeline; nothing is inherited from an
// earlier pipeline or pass.
void apply_pipeline_state(const RenderPipelineState& pipeline) {
  // The pipeline's own vertex array is bound; vertex and index buffers are attached to it later by
  // ready_to_draw.
  glUseProgram(pipeline.program);
  glBindVertexArray(pipeline.vertex_array);
  if (pipeline.primitive.cull_mode == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(pipeline.primitive.cull_mode == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  glFrontFace(pipeline.primitive.front_face == FrontFace::Ccw ? GL_CCW : GL_CW);
  // Depth clamping makes GL clamp fragment depth instead of clipping primitives against the near
  // and far planes.
  if (pipeline.primitive.unclipped_depth) {
    glEnable(GL_DEPTH_CLAMP);
  } else {
    glDisable(GL_DEPTH_CLAMP);
  }
  if (pipeline.depth_stencil) {
    const DepthStencilState& depth = *pipeline.depth_stencil;
    // GL writes depth only with the test on; Always keeps WebGPU's meaning.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(gl_compare(depth.depth_compare));
    glDepthMask(depth.depth_write_enabled ? GL_TRUE : GL_FALSE);
    // GL takes the slope factor first and the constant units second; only filled polygons are
    // offset, not lines or points.
    if (depth.bias.constant != 0 || depth.bias.slope_scale != 0.0F) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(depth.bias.slope_scale, static_cast<float>(depth.bias.constant));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  } else {
    // Without a depth-stencil state the pipeline neither tests nor writes depth.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Blend and write-mask state is set per attachment with the indexed calls; only indices below
  // the pipeline's target count are touched.
  for (std::size_t i = 0; i < pipeline.targets.size(); ++i) {
    const ColorTargetState& target = pipeline.targets[i];
    const auto index = static_cast<GLuint>(i);
    if (target.blend) {
      glEnablei(GL_BLEND, index);
      glBlendFuncSeparatei(index, gl_blend_factor(target.blend->color.src_factor),
                           gl_blend_factor(target.blend->color.dst_factor),
                           gl_blend_factor(target.blend->alpha.src_factor),
                           gl_blend_factor(target.blend->alpha.dst_factor));
      glBlendEquationSeparatei(index, gl_blend_operation(target.blend->color.operation),
                               gl_blend_operation(target.blend->alpha.operation));
    } else {
      glDisablei(GL_BLEND, index);
    }
    glColorMaski(index, any(target.write_mask & ColorWrites::Red), any(target.write_mask & ColorWrites::Green),
                 any(target.write_mask & ColorWrites::Blue), any(target.write_mask & ColorWrites::Alpha));
  }
}

}  // namespace

// Drops every reference the pass held so the resources can be freed once the pass ends, and marks
// buffers dirty so the next pass's first draw attaches its buffers again.
void PassState::reset() {
  pipeline.reset();
  for (auto& group : groups) group.reset();
  for (auto& binding : vertex_buffers) binding = {};
  index_buffer.reset();
  timestamps.reset();
  for (auto& attachment : attachments) attachment.reset();
  buffers_dirty = true;
}

// vertex_end and instance_end are one past the last vertex and instance the draw reads; checks run
// in order: pipeline, bind groups, vertex buffers, then the buffers are attached.
bool PassState::ready_to_draw(std::uint32_t vertex_end, std::uint32_t instance_end, bool indexed) {
  if (!pipeline) {
    device->report_error("draw without a pipeline");
    return false;
  }
  // A pipeline that failed to build is skipped silently, as its error was already reported.
  if (!pipeline->valid) return false;  // its failure was reported when it was made
  const auto& layouts = pipeline->layout.state()->groups;
  // Each group the pipeline layout declares must be bound, valid, and built from the same layout
  // object or one with equal sorted entries; groups beyond the layout's count are not checked.
  for (std::size_t g = 0; g < layouts.size(); ++g) {
    const BindGroupState* group = groups[g].get();
    const bool compatible = group != nullptr && group->valid &&
                            (group->layout.state() == layouts[g].state() ||
                             group->layout.state()->entries == layouts[g].state()->entries);
    if (!compatible) {
      device->report_error(fmt::format("pipeline \"{}\": bind group {} is missing or does not match its layout",
                                       pipeline->label, g));
      return false;
    }
  }
  for (std::size_t slot = 0; slot < max_vertex_buffers; ++slot) {
    const VertexSlot& layout = pipeline->vertex_slots[slot];
    if (!layout.used) continue;
    const VertexBinding& binding = vertex_buffers[slot];
    if (!binding.buffer) {
      device->report_error(fmt::format("pipeline \"{}\": vertex buffer {} is not set", pipeline->label, slot));
      return false;
    }
    // Per-instance data and the vertices of non-indexed draws are checked
    // against their buffers; GL reads past a buffer's end unchecked.
    const bool per_instance = layout.step_mode == VertexStepMode::Instance;
    // For indexed draws the vertices read depend on the index values, so only per-instance slots
    // can be checked here.
    if (!per_instance && indexed) continue;
    // The product is taken in 64 bits: stride 32 and vertex_end 100 need 3,200 bytes, which fails
    // against a 4,096-byte buffer bound at offset 1,024 (3,072 left).
    const std::uint64_t needed = std::uint64_t{per_instance ? instance_end : vertex_end} * layout.stride;
    // The offset test comes first so the subtraction after it cannot wrap.
    if (binding.offset > binding.buffer->size || needed > binding.buffer->size - binding.offset) {
      device->report_error(fmt::format("pipeline \"{}\": draw reads past the end of vertex buffer {} (\"{}\")",
                                       pipeline->label, slot, binding.buffer->label));
      return false;
    }
  }
  // The attachment is redone only after set_pipeline, set_vertex_buffer, set_index_buffer or
  // reset, so consecutive draws with unchanged buffers make no GL calls here.
  if (buffers_dirty) {
    for (std::size_t slot = 0; slot < max_vertex_buffers; ++slot) {
      const VertexSlot& layout = pipeline->vertex_slots[slot];
      if (!layout.used) continue;
      glVertexArrayVertexBuffer(pipeline->vertex_array, static_cast<GLuint>(slot), vertex_buffers[slot].buffer->name,
                                static_cast<GLintptr>(vertex_buffers[slot].offset), static_cast<GLsizei>(layout.stride));
    }
    // Element buffer 0 clears an index buffer left on this vertex array by an earlier pass; the
    // index offset is not part of the array and is applied per draw.
    glVertexArrayElementBuffer(pipeline->vertex_array, index_buffer ? index_buffer->name : 0);
    buffers_dirty = false;
  }
  return true;
}

}  // namespace detail

using detail::DeviceState;
using detail::PassState;

// Only one encoder may record per device; a second one reports, stays closed, and then its copies,
// resolves and passes do nothing.
CommandEncoder::CommandEncoder(std::shared_ptr<DeviceState> device, std::string_view label)
    : device_(std::move(device)) {
  device_->ensure_current();
  if (device_->encoder_open) {
    device_->report_error("a command encoder is already recording");
    return;
  }
  device_->encoder_open = true;
  open_ = true;
  const std::string_view group = label.empty() ? std::string_view("commands") : label;
  // The debug group opened here is closed by finish, so every open encoder must reach finish,
  // directly or through its destructor or assignment.
  glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(group.size()), group.data());
}

// The source is left closed so only one of the two objects will finish and pop the debug group.
CommandEncoder::CommandEncoder(CommandEncoder&& other) noexcept
    : device_(std::move(other.device_)), open_(std::exchange(other.open_, false)) {}

// An open encoder is finished before being overwritten, which pops its debug group and frees the
// device for a new encoder.
CommandEncoder& CommandEncoder::operator=(CommandEncoder&& other) noexcept {
  if (this != &other) {
    if (open_) finish();
    device_ = std::move(other.device_);
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

CommandEncoder::~CommandEncoder() {
  if (open_) finish();
}

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  if (!open_) {
    if (device_) device_->report_error("render pass on an encoder that is not recording");
    return RenderPass();
  }
  return RenderPass(device_, descriptor);
}

// The copy runs at once in the GL context; the offsets are tested before each subtraction, and a
// zero-byte copy passes validation but makes no GL call.
void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  if (!open_) return;
  const detail::BufferState& from = *source.state();
  const detail::BufferState& to = *destination.state();
  if (!any(from.usage & BufferUsage::CopySrc) || !any(to.usage & BufferUsage::CopyDst) || source_offset > from.size ||
      size > from.size - source_offset || destination_offset > to.size || size > to.size - destination_offset) {
    device_->report_error(fmt::format("copy of {} bytes from \"{}\" to \"{}\" refused", size, from.label, to.label));
    return;
  }
  if (size == 0) return;
  glCopyNamedBufferSubData(from.name, to.name, static_cast<GLintptr>(source_offset),
                           static_cast<GLintptr>(destination_offset), static_cast<GLsizeiptr>(size));
}

// Each result takes 8 bytes: first 2, count 3 at offset 16 writes bytes 16 to 40, so the buffer
// needs at least 40 bytes.
void CommandEncoder::resolve_query_set(const QuerySet& query_set, std::uint32_t first, std::uint32_t count,
                                       const Buffer& destination, std::uint64_t destination_offset) {
  if (!open_) return;
  const detail::QuerySetState& queries = *query_set.state();
  const detail::BufferState& to = *destination.state();
  if (!any(to.usage & BufferUsage::QueryResolve) || first > queries.queries.size() ||
      count > queries.queries.size() - first || destination_offset > to.size ||
      std::uint64_t{count} * 8 > to.size - destination_offset) {
    device_->report_error(fmt::format("resolve of queries \"{}\" into \"{}\" refused", queries.label, to.label));
    return;
  }
  // With a query buffer bound, GL writes each result into the buffer when the
  // GPU has it, instead of returning it to a CPU that would wait.
  glBindBuffer(GL_QUERY_BUFFER, to.name);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto offset = static_cast<std::uintptr_t>(destination_offset + std::uint64_t{i} * 8);
    // With a query buffer bound, the pointer argument is read as a byte offset into that buffer,
    // hence the integer cast.
    glGetQueryObjectui64v(queries.queries[first + i], GL_QUERY_RESULT, reinterpret_cast<GLuint64*>(offset));
  }
  // Unbinding returns later query reads elsewhere to client memory.
  glBindBuffer(GL_QUERY_BUFFER, 0);
}

// A closed encoder still yields a command buffer; an open pass is reported but not ended here.
CommandBuffer CommandEncoder::finish() {
  if (!open_) return CommandBuffer(device_);
  if (device_->pass_open) device_->report_error("encoder finished while a render pass is open");
  open_ = false;
  device_->encoder_open = false;
  device_->ensure_current();
  glPopDebugGroup();
  return CommandBuffer(device_);
}

// Any failure returns with state_ null, leaving a pass on which every method, including end, does
// nothing.
RenderPass::RenderPass(std::shared_ptr<DeviceState> device, const RenderPassDescriptor& descriptor) {
  DeviceState& state = *device;
  state.ensure_current();
  if (state.pass_open) {
    state.report_error("a render pass is already open");
    return;
  }
  // A pass needs one to max_color_attachments colors, or no colors when a depth attachment is
  // present.
  if (descriptor.color_attachments.size() > detail::max_color_attachments ||
      (descriptor.color_attachments.empty() && !descriptor.depth_stencil_attachment)) {
    state.report_error(fmt::format("render pass \"{}\" needs 1 to {} attachments", descriptor.label,
                                   detail::max_color_attachments));
    return;
  }
  std::array<const detail::TextureViewState*, detail::max_color_attachments> colors{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool attachments_ok = true;
  // The first accepted view fixes the pass size and every later one must match it: a 1920x1080
  // color with a 1920x1088 depth fails.
  const auto check = [&](const TextureView& view) {
    if (!view || view.state()->mip_level_count != 1 || view.state()->array_layer_count != 1 ||
        !any(view.texture().usage() & TextureUsage::RenderAttachment)) {
      attachments_ok = false;
      return;
    }
    if (width == 0) {
      width = view.width();
      height = view.height();
    } else if (view.width() != width || view.height() != height) {
      attachments_ok = false;
    }
  };
  for (std::size_t i = 0; i < descriptor.color_attachments.size(); ++i) {
    check(descriptor.color_attachments[i].view);
    // Views are collected even when a check fails; they reach framebuffer_for only if every
    // attachment passed.
    colors[i] = descriptor.color_attachments[i].view.state().get();
  }
  const detail::TextureViewState* depth = nullptr;
  if (descriptor.depth_stencil_attachment) {
    check(descriptor.depth_stencil_attachment->view);
    depth = descriptor.depth_stencil_attachment->view.state().get();
    if (depth != nullptr && !is_depth(depth->format)) attachments_ok = false;
  }
  if (!attachments_ok) {
    state.report_error(fmt::format("render pass \"{}\": attachments must be single-level, single-layer render "
                                   "attachments of one size (depth in a depth format)",
                                   descriptor.label));
    return;
  }
  // A zero framebuffer ends construction before the pass is marked open.
  const GLuint framebuffer = state.framebuffer_for(std::span(colors.data(), descriptor.color_attachments.size()), depth);
  if (framebuffer == 0) return;

  // state_ points into the device's single PassState, which is why pass_open allows only one pass
  // at a time; device_ keeps that device alive.
  state_ = &state.pass;
  device_ = std::move(device);
  state_->device = &state;
  state_->framebuffer = framebuffer;
  state_->color_count = descriptor.color_attachments.size();
  state_->timestamps = descriptor.timestamp_writes;
  for (std::size_t i = 0; i < descriptor.color_attachments.size(); ++i) {
    state_->attachments[i] = descriptor.color_attachments[i].view.state();
  }
  if (descriptor.depth_stencil_attachment) {
    // Depth is kept in the slot after the last possible color attachment.
    state_->attachments[detail::max_color_attachments] = descriptor.depth_stencil_attachment->view.state();
  }
  state.pass_open = true;

  const std::string_view label = descriptor.label.empty() ? std::string_view("pass") : descriptor.label;
  glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(label.size()), label.data());
  // The beginning timestamp is written before anything is cleared or drawn; at() throws on an
  // index outside the query set.
  if (state_->timestamps && state_->timestamps->beginning_of_pass_write_index) {
    glQueryCounter(state_->timestamps->query_set.state()->queries.at(*state_->timestamps->beginning_of_pass_write_index),
                   GL_TIMESTAMP);
  }
  // The viewport covers the whole attachment size found above, and scissoring is turned off so
  // clears reach every pixel.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glDisable(GL_SCISSOR_TEST);
  // Clears write every channel whatever the last pipeline's masks were.
  for (std::size_t i = 0; i < descriptor.color_attachments.size(); ++i) {
    const RenderPassColorAttachment& attachment = descriptor.color_attachments[i];
    state_->color_store[i] = attachment.store;
    if (attachment.load != LoadOp::Clear) continue;
    const auto index = static_cast<GLuint>(i);
    // The mask stays fully open after the clear; the next set_pipeline sets it per target again.
    glColorMaski(index, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const std::array<float, 4> value = {static_cast<float>(attachment.clear_value.r),
                                        static_cast<float>(attachment.clear_value.g),
                                        static_cast<float>(attachment.clear_value.b),
                                        static_cast<float>(attachment.clear_value.a)};
    glClearNamedFramebufferfv(framebuffer, GL_COLOR, static_cast<GLint>(i), value.data());
  }
  if (descriptor.depth_stencil_attachment) {
    state_->has_depth = true;
    state_->depth_store = descriptor.depth_stencil_attachment->depth_store;
    if (descriptor.depth_stencil_attachment->depth_load == LoadOp::Clear) {
      // The depth mask is opened because GL clears depth only while depth writes are enabled.
      glDepthMask(GL_TRUE);
      const float value = descriptor.depth_stencil_attachment->depth_clear_value;
      glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &value);
    }
  }
}

RenderPass::RenderPass(RenderPass&& other) noexcept
    : device_(std::move(other.device_)), state_(std::exchange(other.state_, nullptr)) {}

// The pass being overwritten is ended first, so its attachments are stored or discarded and the
// device can open another.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    end();
    device_ = std::move(other.device_);
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

RenderPass::~RenderPass() { end(); }

// Buffers are marked dirty because they are attached to the vertex array of the current pipeline,
// which may now be a different one.
void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (!state_) return;
  state_->pipeline = pipeline.state();
  state_->buffers_dirty = true;
  // A pipeline that failed to build was reported then; its draws are skipped.
  if (state_->pipeline->valid) detail::apply_pipeline_state(*state_->pipeline);
}

// A group is bound at once; an invalid group is still bound here and is only refused when a draw
// checks it.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (!state_) return;
  if (index >= max_bind_groups || !group) {
    state_->device->report_error(fmt::format("bind group index {} is out of range or the group is empty", index));
    return;
  }
  state_->groups[index] = group.state();
  for (const detail::GlBinding& binding : group.state()->bindings) {
    // gl_slot turns the group index and the binding number into the GL binding point used for both
    // textures and uniform ranges.
    const GLuint slot = gl_slot(index, binding.slot);
    if (binding.is_texture) {
      glBindTextureUnit(slot, binding.view->name);
      // Sampler 0 leaves the texture's own sampling parameters in force.
      glBindSampler(slot, binding.sampler ? binding.sampler->name : 0);
    } else {
      glBindBufferRange(GL_UNIFORM_BUFFER, slot, binding.buffer->name, static_cast<GLintptr>(binding.offset),
                        static_cast<GLsizeiptr>(binding.size));
    }
  }
}

// The offset is not checked here; ready_to_draw checks it against the stride and counts of each
// draw.
void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  if (!state_) return;
  if (slot >= detail::max_vertex_buffers || !buffer || !any(buffer.usage() & BufferUsage::Vertex)) {
    state_->device->report_error(fmt::format("vertex buffer slot {}: needs a vertex buffer", slot));
    return;
  }
  state_->vertex_buffers[slot] = {buffer.state(), offset};
  state_->buffers_dirty = true;
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
  if (!state_) return;
  if (!buffer || !any(buffer.usage() & BufferUsage::Index)) {
    state_->device->report_error("set_index_buffer needs an index buffer");
    return;
  }
  state_->index_buffer = buffer.state();
  state_->index_format = format;
  state_->index_offset = offset;
  state_->buffers_dirty = true;
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  // Validation runs before the zero-count return, so a bad state is reported even for an empty
  // draw.
  if (!state_ || !state_->ready_to_draw(first_vertex + vertex_count, first_instance + instance_count, false)) return;
  if (vertex_count == 0 || instance_count == 0) return;
  glDrawArraysInstancedBaseInstance(detail::gl_topology(state_->pipeline->primitive.topology),
                                    static_cast<GLint>(first_vertex), static_cast<GLsizei>(vertex_count),
                                    static_cast<GLsizei>(instance_count), first_instance);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
  // Vertex end 0 is passed because per-vertex slots are not checked for indexed draws.
  if (!state_ || !state_->ready_to_draw(0, first_instance + instance_count, true)) return;
  PassState& pass = *state_;
  if (!pass.index_buffer) {
    pass.device->report_error("indexed draw without an index buffer");
    return;
  }
  const std::uint64_t index_size = pass.index_format == IndexFormat::Uint16 ? 2 : 4;
  // Example: a Uint32 buffer of 1,000 bytes bound at offset 8 holds 248 indices, so first_index
  // 240 with 10 indices is refused.
  const std::uint64_t available =
      pass.index_offset > pass.index_buffer->size ? 0 : (pass.index_buffer->size - pass.index_offset) / index_size;
  if (std::uint64_t{first_index} + index_count > available) {
    pass.device->report_error(fmt::format("indexed draw reads past the end of index buffer \"{}\"",
                                          pass.index_buffer->label));
    return;
  }
  if (index_count == 0 || instance_count == 0) return;
  // The element buffer is attached to the vertex array, so the byte offset into it is passed in
  // place of a pointer.
  const auto byte_offset = static_cast<std::uintptr_t>(pass.index_offset + first_index * index_size);
  glDrawElementsInstancedBaseVertexBaseInstance(
      detail::gl_topology(pass.pipeline->primitive.topology), static_cast<GLsizei>(index_count),
      pass.index_format == IndexFormat::Uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
      reinterpret_cast<const void*>(byte_offset), static_cast<GLsizei>(instance_count), base_vertex, first_instance);
}

// Ending discards the attachments whose store op says so, writes the end timestamp, unbinds the
// framebuffer and clears the shared pass state; state_ becomes null so a second end does nothing.
void RenderPass::end() {
  if (!state_) return;
  PassState& pass = *state_;
  pass.device->ensure_current();
  std::array<GLenum, detail::max_color_attachments + 1> discarded{};
  GLsizei discard_count = 0;
  for (std::size_t i = 0; i < pass.color_count; ++i) {
    if (pass.color_store[i] == StoreOp::Discard) discarded[discard_count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
  }
  if (pass.has_depth && pass.depth_store == StoreOp::Discard) discarded[discard_count++] = GL_DEPTH_ATTACHMENT;
  // Invalidation lets the GPU drop the discarded contents instead of writing them back to memory.
  if (discard_count > 0) glInvalidateNamedFramebufferData(pass.framebuffer, discard_count, discarded.data());
  if (pass.timestamps && pass.timestamps->end_of_pass_write_index) {
    glQueryCounter(pass.timestamps->query_set.state()->queries.at(*pass.timestamps->end_of_pass_write_index),
                   GL_TIMESTAMP);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glPopDebugGroup();
  pass.device->pass_open = false;
  pass.reset();
  state_ = nullptr;
  device_.reset();
}

}  // namespace vexa_render::gpu
