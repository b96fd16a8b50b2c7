#pragma once
// Counts heap allocations through the program's global operator new (it
// forwards to malloc, so sanitizers still see every block), for tests that
// check a frame path allocates nothing once warm.

#include <cstddef>

namespace vexa_render::test {

void start_counting_allocations();
// Stops counting and returns how many allocations were made since the start.
std::size_t stop_counting_allocations();

}  // namespace vexa_render::test
