#pragma once
// Strict readers of the hub's JSON replies: unknown keys are ignored; a key
// given twice, a missing required key, a value of the wrong type or an integer
// that does not fit makes the whole reply unreadable. A record may also come
// as an array of its fields' values in order. Errors are texts for the user.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/hub/types.hpp"

namespace vexa_client::hub {

std::expected<std::vector<Listing>, std::string> read_listings(std::string_view body);
std::expected<GrantedUser, std::string> read_me(std::string_view body);  // the "user" of {"user": ...}
std::expected<Granted, std::string> read_granted(std::string_view body);
std::expected<Refusal, std::string> read_refusal(std::string_view body);
std::expected<PlayReply, std::string> read_play_reply(std::string_view body);

}  // namespace vexa_client::hub
