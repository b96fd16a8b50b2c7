#pragma once
// A first-in first-out queue over one growing array, for the game view's
// per-tick queues (snapshots, pending inputs): a deque gets and frees a block
// every few elements as it moves along, this one stops allocating once it has
// held its largest count. Popped and cleared slots keep their old values until
// they are written again.

#include <cstddef>
#include <utility>
#include <vector>

namespace vexa_client::game {

template <class T>
class Ring {
 public:
  template <class RingType, class Value>
  class Iterator {
   public:
    Iterator(RingType* ring, std::size_t index) : ring_(ring), index_(index) {}
    Value& operator*() const { return (*ring_)[index_]; }
    Value* operator->() const { return &(*ring_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    RingType* ring_;
    std::size_t index_;
  };

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  T& operator[](std::size_t index) { return slots_[(head_ + index) % slots_.size()]; }
  const T& operator[](std::size_t index) const { return slots_[(head_ + index) % slots_.size()]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[count_ - 1]; }
  const T& back() const { return (*this)[count_ - 1]; }

  void push_back(T value) {
    if (count_ == slots_.size()) grow();
    slots_[(head_ + count_) % slots_.size()] = std::move(value);
    ++count_;
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(T(std::forward<Args>(args)...));
  }
  void pop_front() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  void clear() {
    head_ = 0;
    count_ = 0;
  }
  // Room for `capacity` elements before the next growth.
  void reserve(std::size_t capacity) {
    if (capacity <= slots_.size()) return;
    resize_slots(capacity);
  }

  Iterator<Ring, T> begin() { return {this, 0}; }
  Iterator<Ring, T> end() { return {this, count_}; }
  Iterator<const Ring, const T> begin() const { return {this, 0}; }
  Iterator<const Ring, const T> end() const { return {this, count_}; }

 private:
  void grow() { resize_slots(slots_.empty() ? 8 : 2 * slots_.size()); }
  void resize_slots(std::size_t capacity) {
    std::vector<T> larger(capacity);
    for (std::size_t i = 0; i < count_; ++i) larger[i] = std::move((*this)[i]);
    slots_ = std::move(larger);
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace vexa_client::game
