// The program's entry point: sets up logging, states its version and checks
// that the script engine works before anything else runs.

#include "vexa_core/log.hpp"
#include "vexa_core/version.hpp"
#include "vexa_script/self_check.hpp"

int main(int /*argc*/, char** /*argv*/) {
  vexa_core::log::setup_from_environment();
  const auto log = vexa_core::log::logger("vexa_client");
  log->info("vexa-client {} (protocol {})", vexa_core::client_version, vexa_core::protocol_version);
  // A failing engine is logged at error level and start-up goes on: games
  // without scripts still work.
  vexa_script::self_check::run_and_log();
  return 0;
}
