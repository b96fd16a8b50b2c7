/*
 * Reads the hub's JSON replies into the client's records in two passes over each body: the DOM
 * parse, then an event-driven pass that only watches for repeated keys. A per-record table of
 * Field entries, each holding a name, whether it is required and a reader function, drives
 * read_record. That function accepts either an object, matched by name, or an array, matched by
 * position. The public read_* functions pair a body with one table; read_listings applies the
 * listing table to each element of a top-level array. Every failure becomes a user-facing text
 * naming the field or game at fault.
 */
#include "vexa_client/hub/json_read.hpp"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <fmt/format.h>
#include <limits>
#include <optional>
#include <set>

#include "vexa_core/text/escapes.hpp"

namespace vexa_client::hub {
namespace {

namespace json = boost::json;

// The DOM keeps one value per key, so a repeated key is caught by a first pass
// over the text that remembers the keys of every open object. The keys of an
// object are kept ordered, so a reply of a hundred thousand keys takes n log n
// comparisons (a hash set could be flooded with keys crafted to collide).
struct DuplicateKeyCheck {
  // basic_parser requires these limits from its handler; -1 converts to the largest size_t, so
  // this pass sets no size limit of its own beyond what the DOM parse has already accepted.
  static constexpr std::size_t max_array_size = -1;
  static constexpr std::size_t max_object_size = -1;
  static constexpr std::size_t max_string_size = -1;
  static constexpr std::size_t max_key_size = -1;

  // One ordered key set per object still open, innermost last, so {"a":{"a":1}} passes while
  // {"a":1,"a":2} does not.
  std::vector<std::set<std::string, std::less<>>> open_objects;
  std::string key;
  // Optional rather than a string tested for emptiness, because "" is a key that can be repeated
  // too.
  std::optional<std::string> repeated;  // the first key given twice, maybe the empty one

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t, json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    open_objects.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    open_objects.pop_back();
    return true;
  }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
  // A key may arrive in pieces before on_key, so the pieces build up in `key` until the key is
  // complete.
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    key.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    key.append(s.data(), s.size());
    // Insert fails only when the innermost open object already holds this key.
    if (!open_objects.back().insert(key).second) {
      repeated = key;
      ec = json::error::syntax;  // stops the pass; `repeated` says why
      return false;
    }
    // Cleared only after a successful insert; on failure the pass stops and `key` is no longer
    // read.
    key.clear();
    return true;
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
  bool on_double(double, json::string_view, json::error_code&) { return true; }
  bool on_bool(bool, json::error_code&) { return true; }
  bool on_null(json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

std::expected<json::value, std::string> parse(std::string_view body) {
  json::error_code ec;
  json::value value = json::parse(json::string_view(body.data(), body.size()), ec);
  if (ec) return std::unexpected(fmt::format("ответ не JSON: {}", ec.message()));
  // Default options, as in the DOM parse above, so both passes accept the same grammar.
  json::basic_parser<DuplicateKeyCheck> check{json::parse_options{}};
  // more=false tells the parser the body is the whole document.
  check.write_some(false, body.data(), body.size(), ec);
  // Checked before `ec`, because the handler's stop sets a syntax error; this order reports the
  // repeated key rather than a generic parse failure.
  if (const auto& repeated = check.handler().repeated) {
    return std::unexpected(fmt::format("поле \"{}\" повторяется", vexa_core::text::escaped(*repeated)));
  }
  if (ec) return std::unexpected(fmt::format("ответ не JSON: {}", ec.message()));
  return value;
}

using Read = std::expected<void, std::string>;

// Names a value's kind for error texts; every integer and floating kind counts as a number.
std::string_view kind_name(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "логическое значение";
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: return "число";
    case json::kind::string: return "строка";
    case json::kind::array: return "массив";
    case json::kind::object: return "объект";
  }
  // Reached only if kind() returns something outside the listed cases.
  return "значение";
}

Read read_text(const json::value& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(fmt::format("ожидалась строка, а пришло: {}", kind_name(value)));
  out.assign(value.get_string().data(), value.get_string().size());
  return {};
}

// Boost.JSON stores non-negative integers that fit int64 as int64 and only larger ones as uint64,
// so both kinds are accepted. A negative number, a double such as 5.0 or any other kind is
// refused. For T = uint16_t, 70000 passes the kind checks and then fails the range check, since
// 70000 > 65535.
template <class T>
Read read_unsigned(const json::value& value, T& out) {
  constexpr auto largest = std::numeric_limits<T>::max();
  std::uint64_t number = 0;
  if (value.is_uint64()) {
    number = value.get_uint64();
  } else if (value.is_int64() && value.get_int64() >= 0) {
    number = static_cast<std::uint64_t>(value.get_int64());
  } else if (value.is_int64()) {
    return std::unexpected(fmt::format("отрицательное число {} вместо целого без знака", value.get_int64()));
  } else {
    return std::unexpected(fmt::format("ожидалось целое число без знака, а пришло: {}", kind_name(value)));
  }
  if (number > largest) return std::unexpected(fmt::format("число {} больше {}", number, largest));
  out = static_cast<T>(number);
  return {};
}

// Null reads as none; anything else as the value.
template <class T, class Inner>
Read read_optional(const json::value& value, std::optional<T>& out, Inner inner) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T held{};
  if (auto read = inner(value, held); !read) return read;
  out = std::move(held);
  return {};
}

// A plain function pointer, so captureless lambdas and read_user fit it directly.
template <class R>
struct Field {
  std::string_view name;
  bool required;
  Read (*read)(const json::value&, R&);
};

// In the object form, keys not in the table are ignored and absent optional fields keep R's
// defaults. In the array form, values are positional, and the array must reach the last required
// field. For listing_fields, with players and max required at indices 3 and 4, `least` is 5 and N
// is 6, so arrays of 5 or 6 values pass. The optional description at index 2 must still be present
// then, as a string.
template <class R, std::size_t N>
std::expected<R, std::string> read_record(const json::value& value, const std::array<Field<R>, N>& fields) {
  R record{};
  auto fail = [](const Field<R>& field, const std::string& why) {
    return std::unexpected(fmt::format("поле \"{}\": {}", field.name, why));
  };
  if (const auto* object = value.if_object()) {
    for (const auto& field : fields) {
      const auto* member = object->if_contains(field.name);
      if (member == nullptr) {
        if (field.required) return std::unexpected(fmt::format("нет поля \"{}\"", field.name));
        continue;
      }
      if (auto read = field.read(*member, record); !read) return fail(field, read.error());
    }
    return record;
  }
  if (const auto* array = value.if_array()) {
    std::size_t least = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].required) least = i + 1;
    }
    // The message names N even when a shorter array down to `least` would be accepted.
    if (array->size() < least || array->size() > N) {
      return std::unexpected(fmt::format("массив из {} значений вместо {}", array->size(), N));
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (auto read = fields[i].read((*array)[i], record); !read) return fail(fields[i], read.error());
    }
    return record;
  }
  return std::unexpected(fmt::format("ожидался объект, а пришло: {}", kind_name(value)));
}

// Both fields are optional, so {} reads as a user with an empty nick and no email.
const std::array<Field<GrantedUser>, 2> granted_user_fields{{
    {"nick", false, [](const json::value& v, GrantedUser& r) { return read_text(v, r.nick); }},
    {"email", false,
     [](const json::value& v, GrantedUser& r) { return read_optional<std::string>(v, r.email, read_text); }},
}};

// Adapts read_record to Field's reader signature so that a user can sit inside another record.
Read read_user(const json::value& value, GrantedUser& out) {
  auto user = read_record(value, granted_user_fields);
  if (!user) return std::unexpected(user.error());
  out = std::move(*user);
  return {};
}

const std::array<Field<Listing>, 6> listing_fields{{
    {"slug", true, [](const json::value& v, Listing& r) { return read_text(v, r.slug); }},
    {"title", true, [](const json::value& v, Listing& r) { return read_text(v, r.title); }},
    {"description", false, [](const json::value& v, Listing& r) { return read_text(v, r.description); }},
    {"players", true, [](const json::value& v, Listing& r) { return read_unsigned(v, r.players); }},
    {"max", true, [](const json::value& v, Listing& r) { return read_unsigned(v, r.max); }},
    {"protocol", false,
     [](const json::value& v, Listing& r) {
       return read_optional<std::uint16_t>(v, r.protocol, read_unsigned<std::uint16_t>);
     }},
}};

// The reader writes the whole GrantedUser, so the outer record becomes the nested "user" itself.
const std::array<Field<GrantedUser>, 1> me_fields{{
    {"user", true, read_user},
}};

const std::array<Field<Granted>, 2> granted_fields{{
    {"token", true, [](const json::value& v, Granted& r) { return read_text(v, r.token); }},
    {"user", true, [](const json::value& v, Granted& r) { return read_user(v, r.user); }},
}};

// Nothing is required here, so even {} yields a Refusal with default values.
const std::array<Field<Refusal>, 2> refusal_fields{{
    {"error", false, [](const json::value& v, Refusal& r) { return read_text(v, r.error); }},
    {"retry_after_ms", false,
     [](const json::value& v, Refusal& r) {
       return read_optional<std::uint64_t>(v, r.retry_after_ms, read_unsigned<std::uint64_t>);
     }},
}};

const std::array<Field<PlayReply>, 2> play_reply_fields{{
    {"ticket", true, [](const json::value& v, PlayReply& r) { return read_text(v, r.ticket); }},
    {"url", true, [](const json::value& v, PlayReply& r) { return read_text(v, r.url); }},
}};

template <class R, std::size_t N>
std::expected<R, std::string> read_body(std::string_view body, const std::array<Field<R>, N>& fields) {
  auto value = parse(body);
  if (!value) return std::unexpected(value.error());
  return read_record(*value, fields);
}

}  // namespace

// The nick wins when it is not empty; otherwise the email is used, and with neither the result is
// an empty string.
std::string display_name(const GrantedUser& user) {
  if (!user.nick.empty()) return user.nick;
  return user.email.value_or("");
}

// The top level must be an array, and each element is read as one listing record in object or
// array form. The first bad element fails the whole list, with its zero-based index in the
// message.
std::expected<std::vector<Listing>, std::string> read_listings(std::string_view body) {
  auto value = parse(body);
  if (!value) return std::unexpected(value.error());
  const auto* array = value->if_array();
  if (array == nullptr) return std::unexpected(fmt::format("ожидался массив игр, а пришло: {}", kind_name(*value)));
  std::vector<Listing> listings;
  listings.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    auto listing = read_record((*array)[i], listing_fields);
    if (!listing) return std::unexpected(fmt::format("игра {}: {}", i, listing.error()));
    listings.push_back(std::move(*listing));
  }
  return listings;
}

std::expected<GrantedUser, std::string> read_me(std::string_view body) {
  auto me = read_body(body, me_fields);
  return me;
}

std::expected<Granted, std::string> read_granted(std::string_view body) { return read_body(body, granted_fields); }
std::expected<Refusal, std::string> read_refusal(std::string_view body) { return read_body(body, refusal_fields); }
std::expected<PlayReply, std::string> read_play_reply(std::string_view body) {
  return read_body(body, play_reply_fields);
}

}  // namespace vexa_client::hub
