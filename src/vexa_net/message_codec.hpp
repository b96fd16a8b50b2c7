#pragma once
// Encoding and decoding of whole messages. A client encodes ClientMsg and
// decodes ServerMsg; the other two directions serve test servers, tests and
// fuzzing. Decoding reads from the start of the bytes and ignores whatever
// follows a complete message.
//
// The `_into` forms reuse the caller's buffer or message, so that a message sent
// or received every tick stops allocating once warmed up. A failed decode leaves
// the message empty: nothing of a partly decoded message survives.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vexa_net/client_msg.hpp"
#include "vexa_net/codec_error.hpp"
#include "vexa_net/server_msg.hpp"

namespace vexa_net {

std::expected<std::vector<std::uint8_t>, CodecError> encode_client_msg(const ClientMsg& message);
std::expected<void, CodecError> encode_client_msg_into(const ClientMsg& message, std::vector<std::uint8_t>& out);
std::expected<ServerMsg, CodecError> decode_server_msg(std::span<const std::uint8_t> bytes);
std::expected<void, CodecError> decode_server_msg_into(std::span<const std::uint8_t> bytes, ServerMsg& message);

std::expected<std::vector<std::uint8_t>, CodecError> encode_server_msg(const ServerMsg& message);
std::expected<void, CodecError> encode_server_msg_into(const ServerMsg& message, std::vector<std::uint8_t>& out);
std::expected<ClientMsg, CodecError> decode_client_msg(std::span<const std::uint8_t> bytes);
std::expected<void, CodecError> decode_client_msg_into(std::span<const std::uint8_t> bytes, ClientMsg& message);

}  // namespace vexa_net
