// Hostile game texts cost bounded memory: 20 times their size and 4 MiB at
// most, read or refused. The game text reaches the client from a game server,
// so each row is a shape such a server could send: huge values inside a
// behaviour, which is buffered before its type is known, and many tiny elements
// of records larger in memory than in the text.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "vexa_heap_count/heap_count.hpp"
#include "vexa_game/file/read_game_file.hpp"

namespace vexa_game::file {
namespace {

const std::string prefix = R"({"format": 1, "name": "x", )";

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
  return prefix + R"("objects": [{"behaviors": [)" + behavior + "]}]}";
}

struct Shape {
  const char* name;
  std::function<std::string()> text;
  bool reads;
};

void expect_bounded(const Shape& shape) {
  const std::string text = shape.text();
  bool read = false;
  const auto use = vexa_heap_count::heap_use_of([&] { read = read_game_file(text).has_value(); });
  const double ratio = static_cast<double>(use.peak_bytes) / static_cast<double>(text.size());
  std::printf("%-44s %10zu bytes, peak %11zu bytes (%.1fx)\n", shape.name, text.size(), use.peak_bytes, ratio);
  EXPECT_EQ(read, shape.reads) << shape.name;
  EXPECT_LT(use.peak_bytes, 20 * text.size() + (std::size_t{4} << 20)) << shape.name;
}

std::string objects(std::string_view object, std::size_t count) {
  return prefix + R"("objects": [)" + repeated(object, count) + "]}";
}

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
      {"10^6 empty objects", [] { return objects("{}", 1'000'000); }, true},
      {"10^6 empty templates",
       [] {
         std::string members;
         for (int i = 0; i < 1'000'000; ++i) members += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":{}";
         return prefix + R"("templates": {)" + members + "}}";
       },
       true},
      {"object with 10^6 empty tags", [] { return objects(R"({"tags": [)" + repeated(R"("")", 1'000'000) + "]}", 1); },
       true},
      // The list is measured before its elements are judged: what it reserves
      // must stay within the text even when the elements turn out wrong.
      {"16 objects, then 10^6 numbers", [] { return objects(repeated("{}", 16) + "," + repeated("0", 1'000'000), 1); },
       false},
      {"16 detectors, then 10^6 empty behaviours",
       [] { return in_behavior(repeated(R"({"type":"detector"})", 16) + "," + repeated("{}", 1'000'000)); }, false},
  };
  for (const Shape& shape : shapes) expect_bounded(shape);
}

// Each key of an object, given alone with its smallest value, in a long list:
// whatever the key makes the object store must stay within the key's text.
TEST(HostileGameTexts, ObjectsOfOneSmallKeyEach) {
  const std::pair<std::string_view, std::string_view> smallest_values[] = {
      {"id", "0"},           {"name", R"("")"},       {"position", "[0,0,0]"}, {"shape", R"("")"},
      {"size", "[0,0,0]"},   {"rotation", "[0,0,0]"}, {"color", R"("")"},      {"material", R"("")"},
      {"body", R"("none")"}, {"visible", "true"},     {"behaviors", "[]"},     {"script", R"("")"},
      {"tags", "[]"},        {"rig", R"("")"},        {"liquid", R"("")"},     {"despawn_after", "0"},
      {"points", "[]"},      {"height", "0"},
  };
  ASSERT_EQ(std::size(smallest_values), RecordInfo<ObjectDef>::fields.size());
  for (const auto& [key, value] : smallest_values) {
    const std::string object = "{\"" + std::string(key) + "\":" + std::string(value) + "}";
    const std::string name = "2*10^5 of " + object;
    expect_bounded({name.c_str(), [&] { return objects(object, 200'000); }, true});
  }
}

}  // namespace
}  // namespace vexa_game::file
