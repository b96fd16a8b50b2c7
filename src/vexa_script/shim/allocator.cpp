#include "vexa_script/shim/allocator.hpp"

#include <cstdlib>

#include "vexa_script/shim/script_record.hpp"

namespace vexa_script::shim {

void* allocate(void* record_pointer, void* block, size_t old_size, size_t new_size) {
  auto& record = *static_cast<VexaScript*>(record_pointer);
  // The VM passes a type tag instead of a size for new blocks in later versions;
  // here a null block always has old size 0.
  if (block == nullptr) old_size = 0;
  if (new_size == 0) {
    std::free(block);
    record.memory_used -= old_size;
    return nullptr;
  }
  if (new_size > old_size) {
    const uint64_t without_block = record.memory_used - old_size;
    if (new_size > record.memory_limit || without_block > record.memory_limit - new_size) {
      record.memory_refused = true;
      return nullptr;
    }
  }
  void* moved = std::realloc(block, new_size);
  if (moved == nullptr) {
    // The VM assumes shrinking never fails: keep the old block, counted at its new size.
    if (new_size > old_size) return nullptr;
    record.memory_used -= old_size - new_size;
    return block;
  }
  record.memory_used = record.memory_used - old_size + new_size;
  return moved;
}

}  // namespace vexa_script::shim
