#pragma once
// Where a hub game gets its server address and play ticket.

#include <expected>
#include <optional>
#include <string>

namespace vexa_client::game {

// A server address with the play ticket for it. The ticket is a secret: it
// goes into the first message to the server and nowhere else.
struct Ticket {
  std::string address;
  std::string ticket;
};

// Where a hub game gets its server and ticket; asked afresh for every
// connection attempt. Both calls return at once.
class TicketSource {
 public:
  virtual ~TicketSource() = default;
  // Starts fetching a ticket in the background.
  virtual void request() = 0;
  // Nothing while the request runs (or none was made); else its result,
  // the error as a text.
  virtual std::optional<std::expected<Ticket, std::string>> poll() = 0;
};

}  // namespace vexa_client::game
