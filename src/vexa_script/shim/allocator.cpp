#include "vexa_script/shim/allocator.hpp"

#include <cstdlib>
#include <cstring>

#include "vexa_script/fixed_seed/vm_layout.h"
#include "vexa_script/shim/script_record.hpp"
#include "vexa_script/shim/step_counter.hpp"

namespace vexa_script::shim {
namespace {

// Every block carries the size it was counted at, just before the VM's part.
// The VM's own idea of a block's old size cannot be trusted: a closure whose
// upvalues could not all be made (the memory limit refused one) is freed at
// the size of a closure without upvalues, and the count would keep the rest
// for good. Sixteen bytes keep the VM's part aligned as malloc aligns.
constexpr size_t header_size = 16;

size_t& counted_size(void* base) { return *static_cast<size_t*>(base); }

template <typename T>
T field(const void* object, int offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
  return value;
}

void* refuse(VexaScript& record) {
  point_base_at_compiled_frame(record);
  return nullptr;
}

}  // namespace

// Compiled code keeps its frame's base in global_State.jit_base and leaves
// lua_State.base as it was when the code was entered. The archive's lj_err_mem
// takes the running function from L->base to place its "not enough memory"
// message, so a refusal while compiled code made a table or a text read a
// frame long gone and crashed (newer LuaJIT sets L->base from jit_base there
// first). Before the VM hears of the refusal, the running thread's base is set
// to where its compiled code is.
void point_base_at_compiled_frame(const VexaScript& record) {
  if (record.state == nullptr) return;  // lua_newstate is still making it
  const auto* global = field<const char*>(record.state, vexa_lj_state_global);
  auto* const jit_base = field<void*>(global, vexa_lj_global_jit_base);
  if (jit_base == nullptr) return;
  auto* const running = field<char*>(global, vexa_lj_global_running);
  std::memcpy(running + vexa_lj_state_base, &jit_base, sizeof jit_base);
}

void* allocate(void* record_pointer, void* block, size_t, size_t new_size) {
  auto& record = *static_cast<VexaScript*>(record_pointer);
  void* base = block != nullptr ? static_cast<char*>(block) - header_size : nullptr;
  const size_t old_size = base != nullptr ? counted_size(base) : 0;
  if (new_size == 0) {
    std::free(base);
    record.memory_used -= old_size;
    return nullptr;
  }
  if (new_size > old_size) {
    const uint64_t without_block = record.memory_used - old_size;
    const uint64_t ceiling = memory_ceiling(record);
    if (new_size > ceiling || without_block > ceiling - new_size) {
      record.memory_refused = true;
      record.refused_in_run = true;
      return refuse(record);
    }
  }
  void* moved = std::realloc(base, new_size + header_size);
  if (moved == nullptr) {
    // The VM assumes shrinking never fails: keep the old block, counted at its new size.
    if (new_size > old_size) return refuse(record);
    record.memory_used -= old_size - new_size;
    counted_size(base) = new_size;
    return block;
  }
  record.memory_used = record.memory_used - old_size + new_size;
  counted_size(moved) = new_size;
  return static_cast<char*>(moved) + header_size;
}

}  // namespace vexa_script::shim
