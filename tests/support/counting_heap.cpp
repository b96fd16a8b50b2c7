#include "counting_heap.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
// Bytes held now and at the peak, relative to the start of the count; blocks
// freed during the count that were allocated before it make `held` go below
// zero, which is why it is signed.
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void note_allocation(void* block) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  const long long now = held.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                        static_cast<long long>(malloc_usable_size(block));
  long long seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void note_release(void* block) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
  held.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}

}  // namespace

namespace vexa_test {

void start_heap_count() {
  allocations = 0;
  held = 0;
  peak = 0;
  counting = true;
}

HeapUse stop_heap_count() {
  counting = false;
  return {allocations.load(), static_cast<std::size_t>(peak.load())};
}

}  // namespace vexa_test

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    note_allocation(block);
    return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Libraries loaded into the program (the GL driver's compiler) allocate with the
// nothrow forms and free with plain delete: they must come from malloc too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) note_allocation(block);
  return block;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// The replaced operator new takes its blocks from malloc, so free is the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  note_release(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
#pragma GCC diagnostic pop
