// Hostile game texts cost bounded memory. The game text reaches the client
// from a game server, so each row is a shape such a server could send: huge
// values inside a behaviour, which is buffered before its type is known, and
// many tiny elements of records much larger in memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "counting_heap.hpp"
#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::file {
namespace {

const std::string kPrefix = R"({"format": 1, "name": "x", )";

std::string repeated(std::string_view item, std::size_t count) {
  std::string out;
  out.reserve(count * (item.size() + 1));
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += item;
  }
  return out;
}

std::string in_behavior(const std::string& behavior) {
  return kPrefix + R"("objects": [{"behaviors": [)" + behavior + "]}]}";
}

struct Shape {
  const char* name;
  std::function<std::string()> text;
  bool reads;
  // The memory the records read must hold by themselves, which a valid game may
  // need: a default object takes 408 bytes but only `{}` in the text, and a
  // lobby may hold two million of them. The reader may add the growth of the
  // list that holds them; everything else stays within 20 times the text.
  std::size_t records_bytes = 0;
};

TEST(HostileGameTexts, CostABoundedMultipleOfTheirSize) {
  const Shape shapes[] = {
      {"behaviour value of 10^6 zeros",
       [] {
         return in_behavior(R"({"type": "door", "duration": 1, "open_offset": [)" + repeated("0", 1'000'000) + "]}");
       },
       false},
      {"vehicle with 10^6 seats",
       [] {
         return in_behavior(R"({"type": "vehicle", "kind": "car", "seats": [)" + repeated("[[0,0,0]]", 1'000'000) +
                            "]}");
       },
       true},
      {"behaviour with 10^6 unknown keys",
       [] {
         std::string members;
         for (int i = 0; i < 1'000'000; ++i) members += "\"" + std::to_string(i) + "\":0,";
         return in_behavior(R"({)" + members + R"("type": "detector"})");
       },
       true},
      {"10^6 empty objects", [] { return kPrefix + R"("objects": [)" + repeated("{}", 1'000'000) + "]}"; }, true,
       1'000'000 * sizeof(ObjectDef)},
      {"10^6 empty templates",
       [] {
         std::string members;
         for (int i = 0; i < 1'000'000; ++i) members += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":{}";
         return kPrefix + R"("templates": {)" + members + "}}";
       },
       true, 1'000'000 * (sizeof(NameMap<ObjectDef>::value_type) + 4 * sizeof(void*))},
  };
  for (const Shape& shape : shapes) {
    const std::string text = shape.text();
    bool read = false;
    const auto use = vexa_test::heap_use_of([&] { read = read_game_file(text).has_value(); });
    const double ratio = static_cast<double>(use.peak_bytes) / static_cast<double>(text.size());
    std::printf("%-40s %10zu bytes, peak %11zu bytes (%.1fx)\n", shape.name, text.size(), use.peak_bytes, ratio);
    EXPECT_EQ(read, shape.reads) << shape.name;
    EXPECT_LT(use.peak_bytes, 20 * text.size() + (std::size_t{4} << 20) + 2 * shape.records_bytes) << shape.name;
  }
}

}  // namespace
}  // namespace vexa_game::file
