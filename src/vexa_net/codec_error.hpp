#pragma once
// The failure of encoding a message or decoding received bytes: which of the two
// failed and the kind of encoding failure, each with the system's fixed text.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa_net {

// Kinds of encoding failure, in the order they are documented.
enum class CodecFailure : std::uint8_t {
  UnexpectedEnd,  // the bytes end inside a value
  BadVarint,      // a varint longer or larger than its type allows
  BadBool,        // a boolean byte other than 0 or 1
  BadText,        // a text that is not valid UTF-8
  BadOption,      // an optional-value byte other than 0 or 1
  InvalidValue,   // an enumeration index beyond the type's variants
  NotEncodable,   // a value that cannot be put on the wire
  TooLarge,       // a message that would take more memory decoded than its size allows
};

// The kind's text, which fills the placeholder of the CodecError text.
std::string_view failure_text(CodecFailure failure);

struct CodecError {
  enum class Stage : std::uint8_t { Encode = 0, Decode = 1 };

  Stage stage = Stage::Decode;
  CodecFailure failure = CodecFailure::UnexpectedEnd;

  static constexpr CodecError encode(CodecFailure failure) { return {Stage::Encode, failure}; }
  static constexpr CodecError decode(CodecFailure failure) { return {Stage::Decode, failure}; }

  // "не удалось закодировать сообщение: …" or "не удалось разобрать сообщение: …".
  std::string text() const;

  friend constexpr bool operator==(const CodecError&, const CodecError&) = default;
};

}  // namespace vexa_net
