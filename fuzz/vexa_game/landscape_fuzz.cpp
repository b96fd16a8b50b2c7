// Drives a landscape the way a hostile game server could: chunks of any key,
// size and position inserted and removed, repeated ids and names, `around` with
// any radius. Nothing may crash, hang or grow without bound, and the index must
// stay consistent with the chunks it holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/landscape/landscape.hpp"

namespace {

using vexa_game::landscape::Chunk;
using vexa_game::landscape::ChunkKey;
using vexa_game::landscape::Landscape;
using vexa_game::landscape::LandscapeObject;

// Cursor over the fuzz input. Reading past the end yields zero instead of failing, so any input
// decodes fully, and each operation's first byte() moves the cursor, so the loop in the entry
// point always ends.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T raw() {
    // The buffer is zeroed first, so a short tail pads with zeros. For example, with two bytes
    // left, raw<std::int32_t> takes those two bytes and two zeros.
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) b = byte();
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // Mostly small values near the origin, now and then anything at all.
  float coordinate() {
    // One pick in four copies raw float bits, which may be NaN or infinite. Otherwise a signed
    // byte is scaled by 16, so byte 0xF0 gives -16 and then -256.
    return byte() % 4 == 0 ? raw<float>() : static_cast<float>(static_cast<std::int8_t>(byte())) * 16;
  }
  // The remainder keeps the sign, so most cells fall in -5..5; for example, byte 0xF9 is -7 and
  // gives -1. One pick in four uses any int32 instead.
  std::int32_t cell() { return byte() % 4 == 0 ? raw<std::int32_t>() : static_cast<std::int8_t>(byte()) % 6; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

LandscapeObject object_from(Bytes& in) {
  LandscapeObject object;
  // Ids are limited to 0..23, so the same id often turns up in several chunks and inserts.
  object.id = vexa_core::world::NetId{in.byte() % 24U};
  object.position = {in.coordinate(), in.coordinate(), in.coordinate()};
  object.size = {in.coordinate(), in.coordinate(), in.coordinate()};
  object.visible = (in.byte() & 1) != 0;
  return object;
}

std::optional<std::string> name_from(Bytes& in) {
  const std::uint8_t pick = in.byte();
  // A third of picks carry no name. The rest draw from five names, so names repeat.
  if (pick % 3 == 0) return std::nullopt;
  return std::string("имя ") + std::to_string(pick % 5);
}

void check(const Landscape& landscape) {
  std::size_t held = 0;
  for (const Chunk& chunk : landscape.chunks()) {
    held += chunk.objects.size();
    // Every chunk listed must be what its own key looks up.
    if (landscape.chunk(chunk.key) != &chunk) __builtin_trap();
    for (const LandscapeObject& object : chunk.objects) {
      // A look-up never lands on another object.
      const LandscapeObject* found = landscape.get(object.id);
      if (found != nullptr && found->id != object.id) __builtin_trap();
    }
  }
  // The per-chunk object counts must add up to the landscape's total.
  if (held != landscape.object_count()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Landscape landscape;
  while (!in.empty()) {
    // The selector picks among insert chunk, remove chunk, insert object, around, and tier checks
    // for 4.
    switch (in.byte() % 5) {
      case 0: {
        Chunk chunk;
        chunk.key = {in.cell(), in.cell()};
        const int count = in.byte() % 6;
        for (int i = 0; i < count; ++i) {
          chunk.objects.push_back(object_from(in));
          if (const auto name = name_from(in)) chunk.names.emplace_back(chunk.objects.back().id, *name);
        }
        landscape.insert_chunk(std::move(chunk));
        break;
      }
      case 1:
        landscape.remove_chunk({in.cell(), in.cell()});
        break;
      case 2: {
        auto name = name_from(in);
        landscape.insert(std::move(name), object_from(in));
        break;
      }
      case 3: {
        const ChunkKey centre{in.cell(), in.cell()};
        // The radius is either any int32, negative included, or 0..3.
        const std::int32_t radius = in.byte() % 2 == 0 ? in.raw<std::int32_t>() : in.byte() % 4;
        const std::vector<ChunkKey> keys = landscape.around(centre, radius);
        if (!std::ranges::is_sorted(keys) || std::ranges::adjacent_find(keys) != keys.end()) __builtin_trap();
        // A negative radius is held only to sorted, duplicate-free output.
        if (radius >= 0) {
          for (const Chunk& chunk : landscape.chunks()) {
            // The bounds are computed in 64 bits so that centre ± radius cannot overflow when cx
            // is near INT32_MAX.
            const bool inside = std::int64_t{chunk.key.cx} >= std::int64_t{centre.cx} - radius &&
                                std::int64_t{chunk.key.cx} <= std::int64_t{centre.cx} + radius &&
                                std::int64_t{chunk.key.cz} >= std::int64_t{centre.cz} - radius &&
                                std::int64_t{chunk.key.cz} <= std::int64_t{centre.cz} + radius;
            if (inside && !std::ranges::binary_search(keys, chunk.key)) __builtin_trap();
          }
        }
        break;
      }
      default: {
        // The far tier must keep the same invariants, and the coarse tier may hold no more entries
        // than there are objects.
        const Landscape far = landscape.far_tier();
        check(far);
        if (landscape.coarse_tier().size() > landscape.object_count()) __builtin_trap();
        break;
      }
    }
    check(landscape);
  }
  return 0;
}
