/*
 * Turns codec failures into text. failure_text gives a fixed English description for each failure
 * kind, and CodecError::text puts a Russian prefix in front of it, saying whether encoding or
 * parsing the message failed.
 */
#include "vexa_net/codec_error.hpp"

namespace vexa_net {

std::string_view failure_text(CodecFailure failure) {
  switch (failure) {
    case CodecFailure::UnexpectedEnd:
      return "Hit the end of buffer, expected more data";
    case CodecFailure::BadVarint:
      return "Varint did not terminate within the size of its type";
    case CodecFailure::BadBool:
      return "Found a bool that wasn't 0 or 1";
    case CodecFailure::BadText:
      return "Tried to parse invalid utf-8";
    case CodecFailure::BadOption:
      return "Found an Option discriminant that wasn't 0 or 1";
    case CodecFailure::InvalidValue:
      return "Invalid value: the receiving type does not accept it";
    case CodecFailure::NotEncodable:
      return "Value cannot be encoded";
    case CodecFailure::TooLarge:
      return "Message too large: its values would take more memory than its size allows";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "Unknown encoding failure";
}

std::string CodecError::text() const {
  // Any stage other than Encode gets the parsing prefix.
  const std::string_view prefix =
      stage == Stage::Encode ? "не удалось закодировать сообщение: " : "не удалось разобрать сообщение: ";
  std::string text(prefix);
  text += failure_text(failure);
  return text;
}

}  // namespace vexa_net
