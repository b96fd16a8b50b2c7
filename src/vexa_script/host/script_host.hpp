#pragma once
// One sandboxed script machine together with the script API its scripts call.
// The host loads chunks, calls their event functions, and turns the machine's
// result codes into ScriptError values; scripts reach the API through
// vexa_host_dispatch with the host's Context.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_script/host/host_api.hpp"
#include "vexa_script/host/outgoing.hpp"
#include "vexa_script/host/script_error.hpp"
#include "vexa_script/host/value.hpp"
#include "vexa_script/shim/vexa_script.h"

namespace vexa_script {

// Its address is the machine's host context, so it must not move: always boxed.
struct Context {
  Outgoing outgoing;
  std::unique_ptr<HostApi> api;
  std::string error;
  std::vector<Value> arguments;  // reused between dispatches
  std::vector<std::string> spare_texts;  // the string arguments' storage, reused between dispatches
};

// The limits of every game script machine.
inline constexpr uint64_t default_step_limit = 200000;
inline constexpr uint64_t default_memory_limit = 16u * 1024u * 1024u;

class ScriptHost {
 public:
  static std::expected<ScriptHost, ScriptError> create(uint64_t step_limit, uint64_t memory_limit,
                                                       std::unique_ptr<HostApi> api);
  template <class Api>
  static std::expected<ScriptHost, ScriptError> create(uint64_t step_limit, uint64_t memory_limit, Api api) {
    return create(step_limit, memory_limit, std::unique_ptr<HostApi>(new Api(std::move(api))));
  }

  ScriptHost(ScriptHost&& other) noexcept;
  ScriptHost& operator=(ScriptHost&& other) noexcept;
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;
  ~ScriptHost();

  // Compiles and runs a chunk; the answer is its reference for call_event.
  std::expected<int32_t, ScriptError> load(std::string_view name, std::string_view source);
  // True when the function existed and ran to completion, false when the chunk
  // defines no function of that name.
  std::expected<bool, ScriptError> call_event(int32_t reference, std::string_view function_name,
                                              std::span<const Value> arguments);
  void unload(int32_t reference);

  // The API as T, or null when the host was built with another API type.
  template <class T>
  T* api() {
    return dynamic_cast<T*>(context_->api.get());
  }

  uint64_t step_limit() const { return step_limit_; }
  uint64_t memory_limit() const { return memory_limit_; }
  uint64_t memory_used() const { return vexa_script_memory_used(script_); }
  // How many more lines the scripts' print may write; unlimited until set.
  void set_print_budget(uint64_t lines) { vexa_script_set_print_budget(script_, lines); }

  // The common conversion of a machine result; frees `text`.
  static std::expected<void, ScriptError> result(uint64_t step_limit, int code, char* text);

 private:
  ScriptHost(std::unique_ptr<Context> context, VexaScript* script, uint64_t step_limit, uint64_t memory_limit);

  std::unique_ptr<Context> context_;
  VexaScript* script_ = nullptr;
  uint64_t step_limit_ = 0;
  uint64_t memory_limit_ = 0;
  Outgoing call_arguments_;  // scratch for call_event, reused
  std::vector<RawValue> raw_arguments_;
  std::string name_scratch_;
};

}  // namespace vexa_script
