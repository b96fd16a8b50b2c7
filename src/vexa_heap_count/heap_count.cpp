#include "vexa_heap_count/heap_count.hpp"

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
// The one thread counted, or none for every thread: the address of a
// thread_local, which differs per thread.
thread_local const char thread_marker = 0;
std::atomic<const char*> counted_thread{nullptr};

bool counted() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  const char* only = counted_thread.load(std::memory_order_relaxed);
  return only == nullptr || only == &thread_marker;
}

void note_allocation(void* block) {
  if (!counted()) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  const long long now = held.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                        static_cast<long long>(malloc_usable_size(block));
  long long seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void note_release(void* block) {
  if (block == nullptr || !counted()) return;
  held.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}

}  // namespace

namespace vexa_heap_count {

namespace {

void start_counting(const char* only) {
  counting = false;
  counted_thread = only;
  allocations = 0;
  held = 0;
  peak = 0;
  counting = true;
}

}  // namespace

void start_heap_count() { start_counting(nullptr); }
void start_thread_heap_count() { start_counting(&thread_marker); }

HeapUse stop_heap_count() {
  counting = false;
  return {allocations.load(), static_cast<std::size_t>(peak.load())};
}

}  // namespace vexa_heap_count

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    note_allocation(block);
    return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The non-throwing forms too: stable sorts' temporary buffers and the GL
// driver's compiler use them, and every block the replaced delete frees must
// come from malloc.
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
