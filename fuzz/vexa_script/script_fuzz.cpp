// Runs arbitrary source text on a small script machine: loading, calling a few
// event names with arguments, unloading and freeing must never crash, never hold
// more memory than the limit, and return every byte when the machine closes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vexa_script/host/script_host.hpp"
#include "vexa_script/shim/close_machine.hpp"

namespace {

constexpr uint64_t fuzz_step_limit = 20000;
constexpr uint64_t fuzz_memory_limit = 1024 * 1024;

// A host API that echoes and fails, so both directions of the boundary run.
struct EchoApi : vexa_script::HostApi {
  std::vector<std::string> functions() const override { return {"echo", "fail", "list"}; }
  std::expected<vexa_script::Value, std::string> call(uint32_t index,
                                                      std::span<const vexa_script::Value> arguments) override {
    using vexa_script::Value;
    if (index == 1) return std::unexpected(std::string("refused\0by host", 15));
    if (index == 2) return Value(vexa_script::List(arguments.begin(), arguments.end()));
    if (arguments.empty()) return std::expected<Value, std::string>(std::in_place);
    return arguments.front();
  }
};

void check_limit(VexaScript* script) {
  if (vexa_script_memory_used(script) > fuzz_memory_limit) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexa_script::Value;
  vexa_script::Context context;
  context.api = std::make_unique<EchoApi>();
  const char* names[] = {"echo", "fail", "list"};
  VexaScript* script = vexa_script_new(&context, fuzz_memory_limit, fuzz_step_limit, names, 3);
  if (script == nullptr) __builtin_trap();  // the empty machine fits easily

  int32_t chunk = 0;
  char* error = nullptr;
  const int loaded = vexa_script_load(script, "fuzz", reinterpret_cast<const char*>(data), size, &chunk, &error);
  vexa_script_free_string(error);
  check_limit(script);
  if (loaded == VEXA_OK) {
    vexa_script::Outgoing storage;
    const std::vector<Value> values{1.0, "text", true, vexa_script::Vector{1, 2, 3},
                                    vexa_script::List{Value(2.0), Value("x")}};
    std::vector<VexaValue> arguments;
    for (const Value& value : values) arguments.push_back(storage.raw(value));
    for (const char* name : {"on_start", "on_update", "f", "on_event"}) {
      error = nullptr;
      vexa_script_call(script, chunk, name, arguments.data(), arguments.size(), &error);
      vexa_script_free_string(error);
      check_limit(script);
    }
    vexa_script_unload(script, chunk);
  }
  if (vexa_script::shim::close_machine(script) != 0) __builtin_trap();
  return 0;
}
