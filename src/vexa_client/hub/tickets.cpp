/*
 * Fetches one game's play tickets on a background thread, keeping at most one fetch in flight.
 */
#include "vexa_client/hub/tickets.hpp"

#include "vexa_client/hub/background.hpp"

namespace vexa_client::hub {

HubTickets::HubTickets(Hub hub, std::string slug) : hub_(std::move(hub)), slug_(std::move(slug)) {}

void HubTickets::request() {
  // The hub and slug are copied into the task, so it never touches this object.
  if (pending_) return;
  pending_ = in_background([hub = hub_, slug = slug_] { return hub.ticket(slug); });
}

std::optional<HubTickets::Result> HubTickets::poll() {
  if (!pending_) return std::nullopt;
  if (auto result = pending_->try_pop()) {
    pending_.reset();
    return result;
  }
  // A finished thread with nothing to pop ended without a result.
  if (pending_->finished()) {
    pending_.reset();
    return Result(std::unexpected(std::string("запрос билета оборвался")));
  }
  return std::nullopt;
}

}  // namespace vexa_client::hub
