#pragma once
// A small entity-component store. Entities are generation-checked handles;
// each component type lives in its own sparse-set pool (pool.hpp). Queries walk
// the smallest pool among the wanted types and test the others by index, so a
// query costs the size of its rarest component and allocates nothing.
//
//   Store store;
//   auto e = store.spawn(Position{...}, Velocity{...});
//   store.each<Position, Velocity>([](Entity, Position& p, Velocity& v) { ... });
//   store.each<Position>(without<Hidden>, [](Entity, Position& p) { ... });
//
// During a query the callback may remove components from, or despawn, the
// entity it was handed (the walk runs backwards, so the swap that fills the hole
// brings in an entity already visited). Adding components of a queried type, or
// despawning other entities, must wait until the query is over.

#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "vexa_core/ecs/entity.hpp"
#include "vexa_core/ecs/pool.hpp"

namespace vexa_core::ecs {

// Names components an entity must not have in a query.
template <class... Excluded>
struct Without {};
template <class... Excluded>
inline constexpr Without<Excluded...> without{};

class Store {
 public:
  Store() = default;
  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;

  // An entity without components.
  Entity spawn();

  template <class... Components>
  Entity spawn(Components... components) {
    const Entity entity = spawn();
    (pool<Components>().put(entity.index, std::move(components)), ...);
    return entity;
  }

  // Removes the entity and all its components; false for a stale handle.
  bool despawn(Entity entity);

  bool alive(Entity entity) const {
    return entity.index < slots_.size() && slots_[entity.index].alive &&
           slots_[entity.index].generation == entity.generation;
  }

  // Live entities.
  std::size_t size() const { return live_; }

  // Adds or replaces a component; nullptr (nothing stored) for a stale handle.
  template <class T>
  T* insert(Entity entity, T component) {
    if (!alive(entity)) return nullptr;
    return &pool<T>().put(entity.index, std::move(component));
  }

  // Removes a component; false when the entity is stale or did not have it.
  template <class T>
  bool remove(Entity entity) {
    Pool<T>* found = find_pool<T>();
    if (found == nullptr || !alive(entity) || !found->contains(entity.index)) return false;
    found->erase(entity.index);
    return true;
  }

  template <class T>
  T* get(Entity entity) {
    Pool<T>* found = find_pool<T>();
    return found != nullptr && alive(entity) ? found->find(entity.index) : nullptr;
  }

  template <class T>
  const T* get(Entity entity) const {
    const Pool<T>* found = find_pool<T>();
    return found != nullptr && alive(entity) ? found->find(entity.index) : nullptr;
  }

  template <class T>
  bool has(Entity entity) const {
    return get<T>(entity) != nullptr;
  }

  // Entities holding a component of type T.
  template <class T>
  std::size_t count() const {
    const Pool<T>* found = find_pool<T>();
    return found == nullptr ? 0 : found->size();
  }

  // Calls fn(Entity, Included&...) for every entity holding all `Included`.
  template <class... Included, class Fn>
  void each(Fn&& fn) {
    each_impl<Included...>(*this, Without<>{}, fn);
  }
  template <class... Included, class... Excluded, class Fn>
  void each(Without<Excluded...> excluded, Fn&& fn) {
    each_impl<Included...>(*this, excluded, fn);
  }
  template <class... Included, class Fn>
  void each(Fn&& fn) const {
    each_impl<Included...>(*this, Without<>{}, fn);
  }
  template <class... Included, class... Excluded, class Fn>
  void each(Without<Excluded...> excluded, Fn&& fn) const {
    each_impl<Included...>(*this, excluded, fn);
  }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    bool alive = false;
  };

  // A pool keyed by the address of a per-type tag: a type identity without RTTI
  // and without a process-wide counter. The tag is deliberately not const, so
  // that no linker may fold the tags of two types into one address.
  template <class T>
  struct TypeTag {
    static inline char tag = 0;
  };
  struct PoolEntry {
    const void* type;
    std::unique_ptr<PoolBase> pool;
  };

  template <class T>
  Pool<T>* find_pool() {
    // Few component types exist, so a linear scan beats hashing here.
    for (auto& entry : pools_) {
      if (entry.type == &TypeTag<T>::tag) return static_cast<Pool<T>*>(entry.pool.get());
    }
    return nullptr;
  }
  template <class T>
  const Pool<T>* find_pool() const {
    return const_cast<Store*>(this)->find_pool<T>();
  }

  template <class T>
  Pool<T>& pool() {
    if (Pool<T>* found = find_pool<T>()) return *found;
    pools_.push_back(PoolEntry{&TypeTag<T>::tag, std::make_unique<Pool<T>>()});
    return static_cast<Pool<T>&>(*pools_.back().pool);
  }

  template <class... Included, class Self, class... Excluded, class Fn>
  static void each_impl(Self& self, Without<Excluded...>, Fn& fn) {
    static_assert(sizeof...(Included) > 0, "a query names at least one component");
    const auto included = std::make_tuple(self.template find_pool<Included>()...);
    const bool all_present = std::apply([](auto*... pools) { return ((pools != nullptr) && ...); }, included);
    if (!all_present) return;
    const auto excluded = std::make_tuple(self.template find_pool<Excluded>()...);

    const PoolBase* smallest = nullptr;
    std::apply(
        [&](auto*... pools) {
          ((smallest = smallest == nullptr || pools->size() < smallest->size() ? pools : smallest), ...);
        },
        included);

    for (std::size_t position = smallest->size(); position-- > 0;) {
      // The callback may have shrunk the pool by more than one entry.
      if (position >= smallest->size()) continue;
      const std::uint32_t index = smallest->indexes()[position];
      const bool wanted =
          std::apply([&](auto*... pools) { return (pools->contains(index) && ...); }, included) &&
          std::apply([&](auto*... pools) { return !((pools != nullptr && pools->contains(index)) || ...); }, excluded);
      if (!wanted) continue;
      const Entity entity{index, self.slots_[index].generation};
      std::apply([&](auto*... pools) { fn(entity, *pools->find(index)...); }, included);
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;  // despawned slots ready for reuse
  std::vector<PoolEntry> pools_;
  std::size_t live_ = 0;
};

}  // namespace vexa_core::ecs
