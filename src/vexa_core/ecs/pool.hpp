#pragma once
// One component type's storage: a sparse set. Values sit packed in a dense
// array (iteration touches only entities that have the component); a sparse
// array maps an entity's slot index to its position in the dense one. Removal
// swaps the last value into the hole, so positions are not stable.

#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace vexa_core::ecs {

// The type-independent face of a pool, so that a despawn can clear an entity
// from every pool without knowing their types.
class PoolBase {
 public:
  virtual ~PoolBase() = default;
  virtual void erase(std::uint32_t index) = 0;

  bool contains(std::uint32_t index) const { return index < sparse_.size() && sparse_[index] != absent; }
  std::size_t size() const { return entities_.size(); }
  // The slot indexes of the entities holding the component, in dense order.
  std::span<const std::uint32_t> indexes() const { return entities_; }

 protected:
  static constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();

  std::vector<std::uint32_t> sparse_;    // slot index -> dense position, or `absent`
  std::vector<std::uint32_t> entities_;  // dense position -> slot index
};

template <class T>
class Pool final : public PoolBase {
 public:
  T* find(std::uint32_t index) { return contains(index) ? &values_[sparse_[index]] : nullptr; }
  const T* find(std::uint32_t index) const { return contains(index) ? &values_[sparse_[index]] : nullptr; }

  // Inserts or replaces the entity's value.
  T& put(std::uint32_t index, T value) {
    if (T* existing = find(index)) {
      *existing = std::move(value);
      return *existing;
    }
    if (index >= sparse_.size()) sparse_.resize(std::size_t{index} + 1, absent);
    sparse_[index] = static_cast<std::uint32_t>(entities_.size());
    entities_.push_back(index);
    values_.push_back(std::move(value));
    return values_.back();
  }

  void erase(std::uint32_t index) override {
    if (!contains(index)) return;
    const std::uint32_t position = sparse_[index];
    const std::uint32_t last = static_cast<std::uint32_t>(entities_.size() - 1);
    if (position != last) {
      entities_[position] = entities_[last];
      values_[position] = std::move(values_[last]);
      sparse_[entities_[position]] = position;
    }
    entities_.pop_back();
    values_.pop_back();
    sparse_[index] = absent;
  }

 private:
  std::vector<T> values_;  // parallel to entities_
};

}  // namespace vexa_core::ecs
