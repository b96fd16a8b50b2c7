// The hub's replies as a hostile hub could send them: the first byte picks the
// reader (games list, who-am-I, ticket, token exchange, refusal), the rest is
// the body. Every refusal is a non-empty UTF-8 text, and a body the JSON reader
// takes must be refused, naming the key, once one of its objects repeats a key.
// Time stays in proportion to size: runs use -timeout to catch a slow input.

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_client/hub/json_read.hpp"
#include "vexa_core/text/escapes.hpp"
#include "vexa_core/text/utf8.hpp"

namespace {

namespace json = boost::json;
namespace hub = vexa_client::hub;

constexpr int reader_count = 5;

template <class T>
std::optional<std::string> refusal(const std::expected<T, std::string>& read) {
  if (read) return std::nullopt;
  return read.error();
}

// The reader's refusal text, or none when it took the body.
std::optional<std::string> read_with(int reader, std::string_view body) {
  switch (reader) {
    case 0: return refusal(hub::read_listings(body));
    case 1: return refusal(hub::read_me(body));
    case 2: return refusal(hub::read_play_reply(body));
    case 3: return refusal(hub::read_granted(body));
    default: return refusal(hub::read_refusal(body));
  }
}

void check_refusal(const std::optional<std::string>& text) {
  if (text && (text->empty() || !vexa_core::text::is_valid_utf8(*text))) std::abort();
}

std::size_t keyed_objects(const json::value& value) {
  std::size_t count = 0;
  if (const auto* object = value.if_object()) {
    count += object->empty() ? 0 : 1;
    for (const auto& member : *object) count += keyed_objects(member.value());
  } else if (const auto* array = value.if_array()) {
    for (const auto& element : *array) count += keyed_objects(element);
  }
  return count;
}

// Writes `value` as JSON text; the keyed object numbered `target` (in document
// order) gets its first key once more, at its end. `repeated` is that key.
void write_with_repeat(const json::value& value, std::size_t target, std::size_t& seen, std::string& out,
                       std::string& repeated) {
  if (const auto* object = value.if_object()) {
    const bool chosen = !object->empty() && seen++ == target;
    out += '{';
    bool first = true;
    for (const auto& member : *object) {
      if (!first) out += ',';
      first = false;
      out += json::serialize(json::value(member.key()));
      out += ':';
      write_with_repeat(member.value(), target, seen, out, repeated);
    }
    if (chosen) {
      repeated = std::string(object->begin()->key());
      out += ',' + json::serialize(json::value(object->begin()->key())) + ":null";
    }
    out += '}';
  } else if (const auto* array = value.if_array()) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ',';
      write_with_repeat((*array)[i], target, seen, out, repeated);
    }
    out += ']';
  } else if (value.is_double() && !std::isfinite(value.get_double())) {
    out += '0';  // the DOM reads 0e999999999 as NaN, which it then writes as no JSON
  } else {
    out += json::serialize(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % reader_count;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_refusal(read_with(reader, body));

  json::error_code ec;
  const json::value value = json::parse(json::string_view(body.data(), body.size()), ec);
  if (ec) return 0;
  const std::size_t objects = keyed_objects(value);
  if (objects == 0) return 0;
  std::string repeating;
  std::string repeated;
  std::size_t seen = 0;
  write_with_repeat(value, (data[0] / reader_count) % objects, seen, repeating, repeated);
  const auto refused = read_with(reader, repeating);
  check_refusal(refused);
  if (!refused || *refused != "поле \"" + vexa_core::text::escaped(repeated) + "\" повторяется") std::abort();
  return 0;
}
