// Runs one script in a fresh script machine of its own process and writes what
// the script reported, one report a line. The cross-process tests start it
// many times: only separate processes have separate address layouts.

#include <cstdio>
#include <string>

#include "../host/script_harness.hpp"

int main(int argument_count, char** arguments) {
  if (argument_count != 2) {
    std::fputs("usage: vexa_script_runner SCRIPT\n", stderr);
    return 2;
  }
  vexa_script::testing::Harness harness;
  if (!harness.host) return 3;
  const std::string outcome = harness.run(arguments[1]);
  std::fwrite(outcome.data(), 1, outcome.size(), stdout);
  return outcome.starts_with("error: ") ? 1 : 0;
}
