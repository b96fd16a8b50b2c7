#pragma once
// The memory of one compile's syntax tree: nodes are carved from large blocks
// and all freed together when the compile ends, instead of one allocation and
// one free per node.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexa_script::luau {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    // Nodes hold strings and vectors: run their destructors, newest first.
    for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) it->destroy(it->object);
  }

  template <class T, class... Args>
  T* make(Args&&... args) {
    T* object = new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      destructors_.push_back({object, [](void* p) { static_cast<T*>(p)->~T(); }});
    }
    return object;
  }

 private:
  static constexpr std::size_t block_size = 32 * 1024;

  void* allocate(std::size_t size, std::size_t alignment) {
    std::size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
    if (blocks_.empty() || offset + size > block_size) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size > block_size ? size : block_size));
      offset = 0;
    }
    used_ = offset + size;
    return blocks_.back().get() + offset;
  }

  struct Destructor {
    void* object;
    void (*destroy)(void*);
  };
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
  std::vector<Destructor> destructors_;
};

}  // namespace vexa_script::luau
