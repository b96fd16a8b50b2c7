#pragma once
// Play tickets for one hub game, fetched on a "vexa-hub" thread so that the
// game view never waits: `request` starts a fetch unless one is under way,
// `poll` hands back its result once.

#include <expected>
#include <optional>
#include <string>

#include "vexa_client/channel.hpp"
#include "vexa_client/hub/hub.hpp"

namespace vexa_client::hub {

class HubTickets : public game::TicketSource {
 public:
  using Result = std::expected<Ticket, std::string>;

  HubTickets(Hub hub, std::string slug);

  void request() override;
  // Nothing while no request is pending or it still runs; else its result
  // (an error text, or the server address and ticket).
  std::optional<Result> poll() override;

  bool pending() const { return pending_.has_value(); }
  const Hub& hub() const { return hub_; }
  const std::string& slug() const { return slug_; }

 private:
  std::optional<Receiver<Result>> pending_;
  Hub hub_;
  std::string slug_;
};

}  // namespace vexa_client::hub
