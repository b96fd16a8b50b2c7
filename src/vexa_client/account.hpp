#pragma once
// The "login" and "logout" sub-commands: sign this device in through the
// browser and keep its device token, or revoke and forget it. They write their
// lines to the given streams and return the exit code; no window is opened.

#include <ostream>

#include "vexa_client/hub/types.hpp"

namespace vexa_client {

// `login` true runs "login", false runs "logout". Returns 0 or 1.
int account_command(bool login, std::ostream& out, std::ostream& err, const hub::Limits& limits = {});

}  // namespace vexa_client
