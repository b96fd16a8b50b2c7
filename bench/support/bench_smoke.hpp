// Benchmarks also run once as CTest smoke tests with VEXA_BENCH_SMOKE set, where
// they shrink their inputs so that they keep working without taking long.
#pragma once

#include <cstdlib>

namespace vexa_bench {

inline bool smoke_run() {
  const char* value = std::getenv("VEXA_BENCH_SMOKE");
  return value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

}  // namespace vexa_bench
