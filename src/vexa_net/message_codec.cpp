/*
 * Implements the eight public message codecs through four templates. encode_into and decode_into
 * run wire::encode_value and wire::decode_value over the field tables in message_records.hpp.
 * encode and decode wrap them for callers with no buffer or message to reuse. The wire routines
 * keep a failure inside the Writer or Reader instead of returning it, so each template asks for it
 * only after the whole value has been walked. The public functions only fix the message type and
 * forward.
 */
#include "vexa_net/message_codec.hpp"

#include "vexa_net/wire/codec.hpp"
#include "vexa_net/wire/message_records.hpp"

namespace vexa_net {

namespace {

template <class Message>
std::expected<void, CodecError> encode_into(const Message& message, std::vector<std::uint8_t>& out) {
  wire::Writer writer(out, 0);
  wire::encode_value(writer, message);
  writer.finish();
  // Encoding goes on after a failure (encode_text still writes the bytes of a text that is not
  // UTF-8), so the failure is checked once, here, and whatever was written is discarded.
  if (const auto failure = writer.failure()) {
    out.clear();  // half a message must never be sent
    return std::unexpected(CodecError::encode(*failure));
  }
  return {};
}

template <class Message>
std::expected<std::vector<std::uint8_t>, CodecError> encode(const Message& message) {
  std::vector<std::uint8_t> out;
  if (auto done = encode_into(message, out); !done) return std::unexpected(done.error());
  return out;
}

template <class Message>
std::expected<void, CodecError> decode_into(std::span<const std::uint8_t> bytes, Message& message) {
  wire::Reader reader(bytes);
  wire::decode_value(reader, message);
  // Decoding also runs to the end of the value and reports here; bytes after a complete message
  // are never read and raise no failure.
  if (const auto failure = reader.failure()) {
    // Assigning a fresh message drops the partly decoded fields and also the buffers a reused
    // message held, so the next decode into it allocates again.
    message = Message{};
    return std::unexpected(CodecError::decode(*failure));
  }
  return {};
}

template <class Message>
std::expected<Message, CodecError> decode(std::span<const std::uint8_t> bytes) {
  Message message;
  if (auto done = decode_into(bytes, message); !done) return std::unexpected(done.error());
  return message;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, CodecError> encode_client_msg(const ClientMsg& message) {
  return encode(message);
}
std::expected<void, CodecError> encode_client_msg_into(const ClientMsg& message, std::vector<std::uint8_t>& out) {
  return encode_into(message, out);
}
std::expected<ServerMsg, CodecError> decode_server_msg(std::span<const std::uint8_t> bytes) {
  return decode<ServerMsg>(bytes);
}
std::expected<void, CodecError> decode_server_msg_into(std::span<const std::uint8_t> bytes, ServerMsg& message) {
  return decode_into(bytes, message);
}

std::expected<std::vector<std::uint8_t>, CodecError> encode_server_msg(const ServerMsg& message) {
  return encode(message);
}
std::expected<void, CodecError> encode_server_msg_into(const ServerMsg& message, std::vector<std::uint8_t>& out) {
  return encode_into(message, out);
}
std::expected<ClientMsg, CodecError> decode_client_msg(std::span<const std::uint8_t> bytes) {
  return decode<ClientMsg>(bytes);
}
std::expected<void, CodecError> decode_client_msg_into(std::span<const std::uint8_t> bytes, ClientMsg& message) {
  return decode_into(bytes, message);
}

}  // namespace vexa_net
