#include "vexa_core/ecs/store.hpp"

namespace vexa_core::ecs {

Entity Store::spawn() {
  ++live_;
  if (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    slots_[index].alive = true;
    return Entity{index, slots_[index].generation};
  }
  assert(slots_.size() < std::numeric_limits<std::uint32_t>::max());
  slots_.push_back(Slot{0, true});
  return Entity{static_cast<std::uint32_t>(slots_.size() - 1), 0};
}

bool Store::despawn(Entity entity) {
  if (!alive(entity)) return false;
  for (auto& entry : pools_) entry.pool->erase(entity.index);
  Slot& slot = slots_[entity.index];
  slot.alive = false;
  --live_;
  // A slot whose generation would wrap is retired: reusing it could make a
  // handle from 2^32 despawns ago valid again.
  if (slot.generation == std::numeric_limits<std::uint32_t>::max()) return true;
  ++slot.generation;
  free_.push_back(entity.index);
  return true;
}

}  // namespace vexa_core::ecs
