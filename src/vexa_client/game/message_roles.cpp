// What a server message is to the ones queued around it, for the network
// thread that drops what a newer message makes void (see
// net::native::MessageJudge): judged by the decoder's own rules, the leading
// kind as it reads it and the whole message as it decodes it.

#include <algorithm>
#include <optional>
#include <span>
#include <variant>

#include "vexa_client/game/game.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_net/wire/reader.hpp"

namespace vexa_client::game {
namespace {

using ServerVariant = decltype(vexa_net::ServerMsg::value);

template <class Body, std::size_t Index = 0>
constexpr std::size_t kind_of() {
  if constexpr (std::is_same_v<std::variant_alternative_t<Index, ServerVariant>, Body>) {
    return Index;
  } else {
    return kind_of<Body, Index + 1>();
  }
}

// A message's kind is its leading varint, read as the decoder reads it (a
// longer form than needed included); none for bytes that cannot begin a message.
std::optional<std::uint64_t> message_kind(std::span<const std::uint8_t> bytes) {
  vexa_net::wire::Reader reader(bytes);
  const std::uint64_t kind = reader.read_varint<32>();
  if (!reader.ok() || kind >= std::variant_size_v<ServerVariant>) return std::nullopt;
  return kind;
}

// A welcome replaces the whole game: the simulation with its landscape, the
// snapshots, the client scripts with their events, and the looks. What acts
// on those alone is world state, void once a newer welcome has come, and at
// a connection's end behind the newest of it. Refusals, announcements and
// screen texts outlive a welcome and are meant for the player, and a message
// that does not decode is still reported: those are kept.
static_assert(std::variant_size_v<ServerVariant> == 13, "say whether a welcome makes a new kind of message void");
net::MessageRole role_by_kind(std::span<const std::uint8_t> bytes) {
  using Msg = vexa_net::ServerMsg;
  static constexpr std::uint64_t world_kinds[] = {
      kind_of<Msg::Snapshot>(),   kind_of<Msg::ServerEffect>(),     kind_of<Msg::Look>(),
      kind_of<Msg::Chunks>(),     kind_of<Msg::UnloadChunks>(),     kind_of<Msg::ViewChunks>(),
      kind_of<Msg::UnloadViewChunks>(), kind_of<Msg::Coarse>()};
  const auto kind = message_kind(bytes);
  if (!kind) return net::MessageRole::kept;
  if (*kind == kind_of<Msg::Welcome>()) return net::MessageRole::starts_over;
  const bool world = std::find(std::begin(world_kinds), std::end(world_kinds), *kind) != std::end(world_kinds);
  return world ? net::MessageRole::world : net::MessageRole::kept;
}

// The view's own decoding, so that what the network thread drops as void is
// exactly what the view would have handled, never what it would report.
bool decodes(std::span<const std::uint8_t> bytes) { return vexa_net::decode_server_msg(bytes).has_value(); }

}  // namespace

net::native::ConnectionLimits server_connection_limits() {
  net::native::ConnectionLimits limits;
  limits.judge = {role_by_kind, decodes};
  return limits;
}

}  // namespace vexa_client::game
