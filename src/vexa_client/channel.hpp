#pragma once
// A one-way first-in-first-out channel between two threads, unbounded and
// never blocking: the network and hub threads hand their results to the main
// thread through it, and the main thread hands outgoing messages back. Each
// end learns when the other is gone (its destructor marks it), so neither side
// waits on a peer that has left. Storage is a ring that only grows, so a warm
// channel allocates nothing per message.

#include <bit>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexa_client {

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::vector<std::optional<T>> ring;  // capacity is a power of two
  std::size_t head = 0;                // index of the oldest item
  std::size_t count = 0;
  bool sender_alive = true;
  bool receiver_alive = true;
  // Called after every push, when the sender goes and when it asks (see
  // Sender::wake_receiver), under the lock so that
  // once the receiver is closed it is never called again: lets a receiver that
  // waits in an event loop be woken (e.g. by posting to it). It must not touch
  // the channel.
  std::function<void()> notify;

  void push_locked(T&& item) {
    if (count == ring.size()) grow_locked();
    ring[(head + count) & (ring.size() - 1)].emplace(std::move(item));
    ++count;
  }

  // Closes the gaps in place: the kept items move towards the head.
  template <class Drop>
  void drop_locked(Drop& drop) {
    const std::size_t mask = ring.size() - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      auto& slot = ring[(head + i) & mask];
      if (drop(*slot)) {
        slot.reset();
        continue;
      }
      if (kept != i) {
        ring[(head + kept) & mask] = std::move(slot);
        slot.reset();
      }
      ++kept;
    }
    count = kept;
  }

  // The same asked newest first, so that an item's fate can hang on those
  // after it: the kept items move towards the tail.
  template <class Drop>
  void drop_newest_first_locked(Drop& drop) {
    const std::size_t mask = ring.size() - 1;
    std::size_t kept = 0;
    for (std::size_t i = count; i-- > 0;) {
      auto& slot = ring[(head + i) & mask];
      if (drop(*slot)) {
        slot.reset();
        continue;
      }
      const std::size_t to = count - 1 - kept;
      if (to != i) {
        ring[(head + to) & mask] = std::move(slot);
        slot.reset();
      }
      ++kept;
    }
    head = (head + count - kept) & mask;
    count = kept;
  }

  void grow_locked() {
    std::vector<std::optional<T>> bigger(ring.empty() ? 16 : ring.size() * 2);
    for (std::size_t i = 0; i < count; ++i) bigger[i] = std::move(ring[(head + i) & (ring.size() - 1)]);
    ring = std::move(bigger);
    head = 0;
  }
};

}  // namespace channel_detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { close(); }

  // Appends an item; false (and the item dropped) when the receiver is gone.
  bool push(T item) {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->push_locked(std::move(item));
    if (state_->notify) state_->notify();
    return true;
  }

  // Drops every queued item that `drop` answers true for (asked under the
  // lock, oldest first; it must not touch the channel), keeping the others in
  // order, then appends this one: an item that makes some before it void.
  // False (and the item dropped) when the receiver is gone.
  template <class Drop>
  bool push_dropping_if(T item, Drop drop) {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->drop_locked(drop);
    state_->push_locked(std::move(item));
    if (state_->notify) state_->notify();
    return true;
  }

  // Drops every queued item that `drop` answers true for, asked newest first
  // (under the lock; it must not touch the channel), keeping the others in
  // order: which items are void can hang on those after them (the newest few
  // kept ahead of a last word, say).
  template <class Drop>
  void drop_newest_first_if(Drop drop) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->drop_newest_first_locked(drop);
  }

  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

  // Makes the wake-up call without an item: the receiver's event loop then
  // looks again at whatever else it waits on.
  void wake_receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (state_->notify) state_->notify();
  }

  // Items pushed and not yet taken.
  std::size_t size() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->count;
  }

  // Marks the sending end gone; the receiver still gets what was pushed.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_alive = false;
      if (state_->notify) state_->notify();
    }
    state_.reset();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // The oldest item, or nothing when the channel is empty; never waits.
  std::optional<T> try_pop() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (state_->count == 0) return std::nullopt;
    auto& slot = state_->ring[state_->head];
    std::optional<T> item = std::move(slot);
    slot.reset();
    state_->head = (state_->head + 1) & (state_->ring.size() - 1);
    --state_->count;
    return item;
  }

  // True once the sender is gone and nothing is left to take.
  bool finished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->sender_alive && state_->count == 0;
  }

  bool sender_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->sender_alive;
  }

  // Sets the wake-up call made after each push and when the sender goes.
  void set_notify(std::function<void()> notify) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->notify = std::move(notify);
  }

  // Marks the receiving end gone and drops what is queued; later pushes fail.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->notify = nullptr;
      state_->ring.clear();
      state_->count = 0;
      state_->head = 0;
    }
    state_.reset();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

// `capacity` items fit before the ring first grows (rounded up to a power
// of two).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
  auto state = std::make_shared<channel_detail::State<T>>();
  if (capacity > 0) state->ring.resize(std::bit_ceil(capacity));
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vexa_client
