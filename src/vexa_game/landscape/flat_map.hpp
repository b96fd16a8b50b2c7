#pragma once
// A hash map stored in one array with linear probing: no allocation per entry
// and neighbouring probes share cache lines, which matters for the two million
// id entries of a large landscape. Erasing shifts the following entries back, so
// no tombstones build up while a streaming landscape changes for hours.
// References to values stay valid only until the next insertion or erasure.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vexa_game::landscape {

template <class Key, class Value, class Hash>
class FlatMap {
 public:
  explicit FlatMap(Hash hash = {}) : hash_(hash) {}

  std::size_t size() const { return size_; }
  const Hash& hash_function() const { return hash_; }

  const Value* find(const Key& key) const {
    if (size_ == 0) return nullptr;
    for (std::size_t at = home(key);; at = next(at)) {
      if (!slots_[at].used) return nullptr;
      if (slots_[at].key == key) return &slots_[at].value;
    }
  }
  Value* find(const Key& key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
  // Starts loading the slot where a search for `key` begins, so that several
  // searches issued one after another wait for memory together.
  void prefetch(const Key& key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
  }
  bool contains(const Key& key) const { return find(key) != nullptr; }

  // The value at `key`, default-made when absent.
  Value& operator[](const Key& key) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    std::size_t at = home(key);
    for (; slots_[at].used; at = next(at)) {
      if (slots_[at].key == key) return slots_[at].value;
    }
    slots_[at] = Slot{key, Value{}, true};
    ++size_;
    return slots_[at].value;
  }

  bool erase(const Key& key) {
    if (size_ == 0) return false;
    std::size_t hole = home(key);
    for (;; hole = next(hole)) {
      if (!slots_[hole].used) return false;
      if (slots_[hole].key == key) break;
    }
    // Pull back every following entry that may sit in the hole without being
    // placed before its own home.
    for (std::size_t at = next(hole); slots_[at].used; at = next(at)) {
      const std::size_t mask = slots_.size() - 1;
      const std::size_t from_home = (at - home(slots_[at].key)) & mask;
      if (from_home >= ((at - hole) & mask)) {
        slots_[hole] = std::move(slots_[at]);
        hole = at;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
  }

  // Calls visit(key, value) for every entry, in slot order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (std::size_t at = 0; at < slots_.size(); ++at) {
      if (slots_[at].used) visit(slots_[at].key, slots_[at].value);
    }
  }

  void reserve(std::size_t count) {
    while (count * 4 > slots_.size() * 3) grow();
  }

 private:
  // The flag lives in the slot so that a probe touches one cache line, and any
  // key value, zero too, can be stored.
  struct Slot {
    Key key{};
    Value value{};
    bool used = false;
  };

  std::size_t home(const Key& key) const { return hash_(key) & (slots_.size() - 1); }
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void grow() {
    std::vector<Slot> old_slots = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 16 : slots_.size() * 2));
    for (Slot& slot : old_slots) {
      if (!slot.used) continue;
      std::size_t to = home(slot.key);
      while (slots_[to].used) to = next(to);
      slots_[to] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  Hash hash_;
};

}  // namespace vexa_game::landscape
