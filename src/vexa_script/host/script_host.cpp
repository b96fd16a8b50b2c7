/*
 * Owns one shim machine and the boxed Context that the machine calls back into. create gives the
 * machine the API's function names, load and call_event pass scripts and arguments down, and
 * result maps each returned code and error text to a ScriptError. Script calls come back up
 * through vexa_host_dispatch, which rebuilds Values from the raw arguments, asks the API, and
 * converts the answer through the Context's Outgoing scratch. Buffers in both directions are
 * reused between calls.
 */
#include "vexa_script/host/script_host.hpp"

#include <algorithm>
#include <utility>

#include "vexa_script/host/utf8_lossy.hpp"
#include "vexa_script/lib/arguments.hpp"

namespace vexa_script {
namespace {

// The error text of a host function that threw something other than a
// standard exception (or failed to keep the text of one).
constexpr const char* unknown_host_failure = "host function failed";

// Only the first line reaches authors; a CR before the LF goes with it.
std::string first_line(std::string text) {
  // For "bad\r\nmore" the text is cut to "bad\r" and then to "bad"; a text without an LF is
  // returned whole, including any trailing CR.
  const size_t end = text.find('\n');
  if (end != std::string::npos) {
    text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  return text;
}

}  // namespace

std::expected<ScriptHost, ScriptError> ScriptHost::create(uint64_t step_limit, uint64_t memory_limit,
                                                          std::unique_ptr<HostApi> api) {
  std::vector<std::string> names = api->functions();
  for (std::string& name : names) {
    // c_str would cut such a name short, so it is emptied instead; it keeps its place, so the
    // names after it keep their function indices.
    if (name.find('\0') != std::string::npos) name.clear();
  }
  std::vector<const char*> name_pointers;
  name_pointers.reserve(names.size());
  // These pointers point into names, which lives until create returns.
  for (const std::string& name : names) name_pointers.push_back(name.c_str());

  // Boxed, so the address given to the machine as its host context survives moves of the
  // ScriptHost.
  auto context = std::make_unique<Context>();
  context->api = std::move(api);
  VexaScript* script =
      vexa_script_new(context.get(), memory_limit, step_limit, name_pointers.data(), name_pointers.size());
  if (script == nullptr) return std::unexpected(ScriptError::create());
  return ScriptHost(std::move(context), script, step_limit, memory_limit);
}

ScriptHost::ScriptHost(std::unique_ptr<Context> context, VexaScript* script, uint64_t step_limit, uint64_t memory_limit)
    : context_(std::move(context)), script_(script), step_limit_(step_limit), memory_limit_(memory_limit) {}

// The moved-from host is left with no context and a null machine.
ScriptHost::ScriptHost(ScriptHost&& other) noexcept
    : context_(std::move(other.context_)),
      script_(std::exchange(other.script_, nullptr)),
      step_limit_(other.step_limit_),
      memory_limit_(other.memory_limit_) {}

ScriptHost& ScriptHost::operator=(ScriptHost&& other) noexcept {
  if (this != &other) {
    // The old machine is freed before its context is replaced, since closing it may still reach
    // that context.
    vexa_script_free(script_);
    context_ = std::move(other.context_);
    script_ = std::exchange(other.script_, nullptr);
    step_limit_ = other.step_limit_;
    memory_limit_ = other.memory_limit_;
  }
  return *this;
}

ScriptHost::~ScriptHost() {
  // The machine first: closing it may still reach the context.
  vexa_script_free(script_);
}

// The text is converted and freed before the code is checked, so it is freed on every path,
// including VEXA_OK; any code not listed becomes a runtime error.
std::expected<void, ScriptError> ScriptHost::result(uint64_t step_limit, int code, char* text) {
  std::string message;
  if (text != nullptr) {
    message = first_line(utf8_lossy(text));
    vexa_script_free_string(text);
  }
  switch (code) {
    case VEXA_OK:
    // A missing function is no error here; call_event reads the code itself to tell the two apart.
    case VEXA_NO_FUNCTION:
      return {};
    case VEXA_COMPILE_ERROR:
      return std::unexpected(ScriptError::compile(std::move(message)));
    case VEXA_STEP_LIMIT:
      return std::unexpected(ScriptError::steps(step_limit));
    case VEXA_MEMORY_LIMIT:
      return std::unexpected(ScriptError::memory());
    default:
      return std::unexpected(ScriptError::runtime(std::move(message)));
  }
}

std::expected<int32_t, ScriptError> ScriptHost::load(std::string_view name, std::string_view source) {
  std::string chunk_name(name);
  // NULs become spaces so that c_str carries the whole name; the source goes down as pointer and
  // size, so it may hold NULs.
  std::replace(chunk_name.begin(), chunk_name.end(), '\0', ' ');
  int32_t reference = 0;
  char* error = nullptr;
  const int code = vexa_script_load(script_, chunk_name.c_str(), source.data(), source.size(), &reference, &error);
  if (auto outcome = result(step_limit_, code, error); !outcome) {
    return std::unexpected(std::move(outcome.error()));
  }
  return reference;
}

std::expected<bool, ScriptError> ScriptHost::call_event(int32_t reference, std::string_view function_name,
                                                        std::span<const Value> arguments) {
  // Reported as a missing function without reaching the machine, since c_str would cut the name
  // short.
  if (function_name.find('\0') != std::string_view::npos) return false;
  name_scratch_.assign(function_name);
  // raw_arguments_ points into call_arguments_, so both are reset together before the new
  // arguments overwrite the scratch.
  call_arguments_.clear();
  raw_arguments_.clear();
  for (const Value& argument : arguments) raw_arguments_.push_back(call_arguments_.raw(argument));
  char* error = nullptr;
  const int code =
      vexa_script_call(script_, reference, name_scratch_.c_str(), raw_arguments_.data(), raw_arguments_.size(), &error);
  if (auto outcome = result(step_limit_, code, error); !outcome) {
    return std::unexpected(std::move(outcome.error()));
  }
  // Only VEXA_OK and VEXA_NO_FUNCTION reach here; result turned every other code into an error.
  return code != VEXA_NO_FUNCTION;
}

void ScriptHost::unload(int32_t reference) { vexa_script_unload(script_, reference); }

}  // namespace vexa_script

extern "C" const char* vexa_host_dispatch(void* context_pointer, uint32_t function_index, const VexaValue* arguments,
                                          uint64_t argument_count, VexaValue* result) {
  using namespace vexa_script;
  auto& context = *static_cast<Context*>(context_pointer);
  // An exception must never unwind into the machine's C frames.
  try {
    // Taken out of the context for the call: an API that calls back into the
    // machine dispatches again, and must not refill the list this call reads.
    std::vector<Value> values = std::move(context.arguments);
    // Makes the list empty whatever state the last dispatch left in context.arguments, including
    // after one that threw.
    values.clear();
    for (uint64_t i = 0; i < argument_count; ++i) {
      const RawValue& raw = arguments[i];
      switch (raw.type) {
        case VEXA_VALUE_NUMBER:
          values.emplace_back(raw.number);
          break;
        case VEXA_VALUE_BOOLEAN:
          // Booleans travel in the number field, as Outgoing writes them.
          values.emplace_back(raw.number != 0.0);
          break;
        case VEXA_VALUE_STRING:
        {
          std::string text;
          if (!context.spare_texts.empty()) {
            text = std::move(context.spare_texts.back());
            context.spare_texts.pop_back();
          }
          // Script strings may hold any bytes; invalid UTF-8 becomes U+FFFD, written into a reused
          // text's storage.
          utf8_lossy(std::string_view(raw.text, static_cast<size_t>(raw.length)), text);
          values.emplace_back(std::move(text));
        }
          break;
        case VEXA_VALUE_VECTOR:
          values.emplace_back(Vector{lib::to_float(raw.number), lib::to_float(raw.y), lib::to_float(raw.z)});
          break;
        default:
          // Every other tag, a list included, reaches the API as nil.
          values.emplace_back(Nil{});
          break;
      }
    }
    // values lives only for this call: right after it, its strings are moved into spare_texts.
    auto answer = context.api->call(function_index, values);
    // The list's capacity and its texts' storage serve the next call.
    for (Value& value : values) {
      if (auto* text = std::get_if<std::string>(&value.data)) context.spare_texts.push_back(std::move(*text));
    }
    values.clear();
    context.arguments = std::move(values);
    if (!answer) {
      // The text is kept in the context so that the returned pointer stays valid after return,
      // until the next failing dispatch overwrites it; a bare C string carries no length, so NULs
      // become spaces.
      context.error = std::move(answer.error());
      std::replace(context.error.begin(), context.error.end(), '\0', ' ');
      return context.error.c_str();
    }
    // This answer overwrites the previous answer's strings and lists, so the previous result's
    // pointers must be out of use by now.
    context.outgoing.clear();
    *result = context.outgoing.raw(*answer);
    // Recycled only after raw has copied its strings into the outgoing storage.
    context.api->recycle(std::move(*answer));
    return nullptr;
  } catch (const std::exception& failure) {
    try {
      context.error = failure.what();
    } catch (...) {
      // Assigning the message can throw too, for example std::bad_alloc; then a static text is
      // returned.
      return unknown_host_failure;
    }
    std::replace(context.error.begin(), context.error.end(), '\0', ' ');
    return context.error.c_str();
  } catch (...) {
    // Anything else thrown is still a failed call, never an unwinding into C.
    return unknown_host_failure;
  }
}
