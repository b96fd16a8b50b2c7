// The program's entry point: sets up logging and states its version.

#include "vexa_core/log.hpp"
#include "vexa_core/version.hpp"

int main(int /*argc*/, char** /*argv*/) {
  vexa_core::log::setup_from_environment();
  const auto log = vexa_core::log::logger("vexa_client");
  log->info("vexa-client {} (protocol {})", vexa_core::client_version, vexa_core::protocol_version);
  return 0;
}
