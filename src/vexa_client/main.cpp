// The program's entry point: sets up logging, runs the account sub-commands
// when asked (they end the process), states its version and checks that the
// script engine works before anything else runs.

#include <iostream>
#include <string_view>

#include "vexa_client/account.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/version.hpp"
#include "vexa_script/self_check.hpp"

int main(int argc, char** argv) {
  vexa_core::log::setup_from_environment();
  // Only an exact first argument runs a sub-command; everything else starts the game.
  if (argc > 1 && std::string_view(argv[1]) == "login") return vexa_client::account_command(true, std::cout, std::cerr);
  if (argc > 1 && std::string_view(argv[1]) == "logout") return vexa_client::account_command(false, std::cout, std::cerr);
  const auto log = vexa_core::log::logger("vexa_client");
  log->info("vexa-client {} (protocol {})", vexa_core::client_version, vexa_core::protocol_version);
  // A failing engine is logged at error level and start-up goes on: games
  // without scripts still work.
  vexa_script::self_check::run_and_log();
  return 0;
}
