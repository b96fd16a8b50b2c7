#pragma once
// A test or benchmark program's heap, counted: linking this library replaces
// the program's global operator new and delete (heap_count.cpp), so that a
// test can ask how many blocks a piece of code allocates and how many bytes it
// holds at its peak. Blocks come from malloc, so sanitizers still see every one.

#include <cstddef>
#include <utility>

namespace vexa_heap_count {

struct HeapUse {
  std::size_t allocations = 0;  // blocks allocated while measuring
  std::size_t peak_bytes = 0;   // most bytes held at once beyond those held at the start
};

void start_heap_count();
// Counts only what the calling thread allocates, so that a test can watch one
// thread while others (a network thread) allocate as they please.
void start_thread_heap_count();
HeapUse stop_heap_count();

template <class Action>
HeapUse heap_use_of(Action&& action) {
  start_heap_count();
  std::forward<Action>(action)();
  return stop_heap_count();
}

template <class Action>
HeapUse thread_heap_use_of(Action&& action) {
  start_thread_heap_count();
  std::forward<Action>(action)();
  return stop_heap_count();
}

}  // namespace vexa_heap_count
