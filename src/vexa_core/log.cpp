#include "vexa_core/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "vexa_core/text/utf8.hpp"

namespace vexa_core::log {
namespace {

// Logging is process-wide by nature: the filter and the sink live here, behind a
// mutex, so that loggers created on any thread see the same settings. Every
// logger writes to one distributing sink (standard error, plus whatever
// `add_sink` attached), which has its own lock, so sinks can be added while
// other threads log.
struct Settings {
  std::mutex mutex;
  Filter filter = default_filter();
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sink = make_sink();

  static std::shared_ptr<spdlog::sinks::dist_sink_mt> make_sink() {
    auto made = std::make_shared<spdlog::sinks::dist_sink_mt>();
    made->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    return made;
  }
};

Settings& settings() {
  static Settings instance;
  return instance;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The longest part of a bad filter value that a warning repeats, in characters.
constexpr std::size_t quoted_characters = 64;

// A value from the environment as a warning shows it: between double quotes,
// with quotes and backslashes escaped, control characters written as escapes
// (so that a line feed cannot forge a log line), invalid UTF-8 replaced by
// U+FFFD byte by byte, and cut after `quoted_characters` characters with "…"
// after the closing quote.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  std::size_t characters = 0;
  while (!value.empty() && characters < quoted_characters) {
    const auto character = text::first_code_point(value);
    ++characters;
    if (!character) {
      out += "\uFFFD";
      value.remove_prefix(1);
      continue;
    }
    const char32_t code = character->value;
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
    } else {
      out += value.substr(0, character->length);
    }
    value.remove_prefix(character->length);
  }
  out += '"';
  if (!value.empty()) out += "…";
  return out;
}

std::expected<Level, std::string> parse_level(std::string_view text) {
  struct Name {
    std::string_view text;
    Level level;
  };
  static constexpr Name names[] = {
      {"error", Level::err},   {"warn", Level::warn},   {"info", Level::info},
      {"debug", Level::debug}, {"trace", Level::trace}, {"off", Level::off},
  };
  for (const auto& name : names) {
    if (name.text == text) return name.level;
  }
  return std::unexpected("unknown log level " + quoted(text));
}

bool is_module_prefix(std::string_view prefix, std::string_view target) {
  if (!target.starts_with(prefix)) return false;
  return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

}  // namespace

Level Filter::level_for(std::string_view target) const {
  Level level = default_level;
  std::size_t best = 0;
  for (const auto& directive : directives) {
    if (directive.target.size() >= best && is_module_prefix(directive.target, target)) {
      best = directive.target.size();
      level = directive.level;
    }
  }
  return level;
}

Filter default_filter() { return Filter{Level::info, {Directive{"vexa_render::gpu", Level::warn}}}; }

std::expected<Filter, std::string> parse_filter(std::string_view text) {
  Filter filter;
  filter.directives.clear();
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto item = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) {
      auto level = parse_level(item);
      if (!level) return std::unexpected(level.error());
      filter.default_level = *level;
      continue;
    }
    const auto target = trim(item.substr(0, equals));
    auto level = parse_level(trim(item.substr(equals + 1)));
    if (!level) return std::unexpected(level.error());
    if (target.empty()) return std::unexpected("log filter item " + quoted(item) + " names no module");
    filter.directives.push_back(Directive{std::string(target), *level});
  }
  return filter;
}

void setup(const Filter& filter) {
  auto& state = settings();
  std::lock_guard lock(state.mutex);
  state.filter = filter;
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& existing) {
    existing->set_level(filter.level_for(existing->name()));
  });
}

void setup_from_environment() {
  const char* value = std::getenv(filter_variable);
  if (value == nullptr || trim(value).empty()) {
    setup(default_filter());
    return;
  }
  auto filter = parse_filter(value);
  if (!filter) {
    setup(default_filter());
    logger("vexa_core::log")->warn("{}: {}; using the default filter", filter_variable, filter.error());
    return;
  }
  setup(*filter);
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  auto& state = settings();
  std::lock_guard lock(state.mutex);
  const std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  auto created = std::make_shared<spdlog::logger>(name, state.sink);
  created->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n: %v", spdlog::pattern_time_type::utc);
  created->set_level(state.filter.level_for(name));
  spdlog::register_logger(created);
  return created;
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) { settings().sink->add_sink(std::move(sink)); }

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { settings().sink->remove_sink(sink); }

}  // namespace vexa_core::log
