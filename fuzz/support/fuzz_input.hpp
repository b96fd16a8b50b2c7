#pragma once
// The fuzzer's bytes, read from the front. Past the end every byte reads as
// 0, so a short input still makes every choice a target asks of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vexa_fuzz {

struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;

  bool empty() const { return size == 0; }
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // Up to `count` bytes as text, fewer at the end.
  std::string take(std::size_t count) {
    count = std::min(count, size);
    std::string taken(reinterpret_cast<const char*>(data), count);
    data += count;
    size -= count;
    return taken;
  }
  // The next sizeof(T) bytes as they lie in memory.
  template <class T>
  T scalar() {
    std::uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = byte();
    T value{};
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
};

}  // namespace vexa_fuzz
