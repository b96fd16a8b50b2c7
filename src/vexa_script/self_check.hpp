#pragma once
// The start-up self-test of the script engine: one small machine runs a chunk
// that calls host functions, fails on purpose and loops forever, and each
// outcome must reach the host as it should.

#include <optional>
#include <string>
#include <string_view>

#include "vexa_script/host/host_api.hpp"

namespace vexa_script::self_check {

// The self-test's API: "remember", "refuse", "double".
struct Probe : HostApi {
  double value = 0;
  std::vector<std::string> functions() const override;
  std::expected<Value, std::string> call(uint32_t function_index, std::span<const Value> arguments) override;
};

inline constexpr const char* probe_source =
    "function hello(n: number) remember(double(n)) end function bad() refuse() end "
    "function spin() while true do end end";

// What the self-test runs; tests change it to see each failure reported.
struct Setup {
  uint64_t step_limit = 10000;
  uint64_t memory_limit = 16u * 1024u * 1024u;
  std::string_view source = probe_source;
};

// None when the engine works, else the failure text.
std::optional<std::string> run(const Setup& setup = {});

// Runs the self-test and logs its outcome (a failure at error level).
void run_and_log();

}  // namespace vexa_script::self_check
