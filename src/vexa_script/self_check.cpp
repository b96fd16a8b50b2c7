/*
 * Runs the start-up self-test of the script engine: a ScriptHost is built with the Probe API, the
 * probe chunk is loaded, and three events are called in order. "hello" must leave 42 in the probe,
 * "bad" must fail as a runtime error, and "spin" must be stopped by the step limit. The first
 * mismatch becomes the returned text.
 */
#include "vexa_script/self_check.hpp"

#include <charconv>

#include "vexa_core/log.hpp"
#include "vexa_script/host/script_host.hpp"

namespace vexa_script::self_check {
namespace {

// The number as the failure text shows it: whole numbers keep a ".0".
std::string number_text(double number) {
  char text[64];
  std::string written(text, std::to_chars(text, text + sizeof text, number).ptr);
  // Adds ".0" only when the shortest form has no point, exponent, inf or nan: 42 becomes "42.0",
  // while 1e+20 stays as written.
  if (written.find_first_of(".eni") == std::string::npos) written += ".0";
  return written;
}

}  // namespace

std::vector<std::string> Probe::functions() const { return {"remember", "refuse", "double"}; }

std::expected<Value, std::string> Probe::call(uint32_t function_index, std::span<const Value> arguments) {
  // Only a numeric first argument counts. "refuse" (index 1) and any call without a number fall
  // through to the "refused" error.
  const double* number = arguments.empty() ? nullptr : arguments[0].number();
  if (number != nullptr && function_index == 0) {
    value = *number;
    return std::expected<Value, std::string>(std::in_place);
  }
  if (number != nullptr && function_index == 2) {
    return std::expected<Value, std::string>(std::in_place, 2 * *number);
  }
  return std::unexpected(std::string("refused"));
}

std::optional<std::string> run(const Setup& setup) {
  auto created = ScriptHost::create(setup.step_limit, setup.memory_limit, Probe{});
  if (!created) return created.error().message();
  ScriptHost& host = *created;
  const auto chunk = host.load("self-check", setup.source);
  if (!chunk) return chunk.error().message();

  // hello(21) passes 21 through double and remember, so the probe must then hold 42.
  const auto hello = host.call_event(*chunk, "hello", std::vector<Value>{21.0});
  if (!hello) return hello.error().message();
  const Probe* probe = host.api<Probe>();
  if (probe == nullptr) return "неожиданный результат None";
  if (probe->value != 42.0) return "неожиданный результат Some(" + number_text(probe->value) + ")";

  const auto bad = host.call_event(*chunk, "bad", {});
  // A success, or any failure other than Runtime, means the host function's error was lost.
  if (bad || bad.error().kind != ScriptError::Kind::Runtime) {
    return "ошибка из функции движка не дошла до хоста";
  }
  const auto spin = host.call_event(*chunk, "spin", {});
  // Only the step limit can end spin's endless loop.
  if (spin || spin.error().kind != ScriptError::Kind::StepLimit) return "бесконечный цикл не прерван";
  return std::nullopt;
}

void run_and_log() {
  const auto failure = run();
  auto logger = vexa_core::log::logger("vexa_script");
  if (failure) {
    logger->error("скрипты Luau не работают: {}", *failure);
  } else {
    logger->info("скрипты Luau: проверка пройдена");
  }
}

}  // namespace vexa_script::self_check
