// Decodes arbitrary bytes as a server message, as a hostile or broken server
// could send them. Whatever decodes must encode again, and the re-encoded
// bytes must decode to a message that encodes to exactly the same bytes (bytes
// are compared, not values, so that NaN floats compare as themselves).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "vexa_net/message_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = vexa_net::decode_server_msg(std::span(data, size));
  if (!decoded) return 0;

  const auto encoded = vexa_net::encode_server_msg(*decoded);
  // Every decoded text is UTF-8 and every enumeration in range, so a decoded
  // message can always be encoded.
  if (!encoded) std::abort();
  // The encoding is canonical except for over-long varints and repeated map
  // keys, so it is never longer than what was read.
  if (encoded->size() > size) std::abort();

  vexa_net::ServerMsg again;
  if (const auto done = vexa_net::decode_server_msg_into(*encoded, again); !done) {
    // A shorter form allows less decoded memory, so padding (over-long varints)
    // can carry a message past an allowance its canonical form exceeds.
    if (done.error().failure == vexa_net::CodecFailure::TooLarge) return 0;
    std::abort();
  }
  const auto reencoded = vexa_net::encode_server_msg(again);
  if (!reencoded || *reencoded != *encoded) std::abort();
  return 0;
}
