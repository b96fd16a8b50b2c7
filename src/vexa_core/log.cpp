#include "vexa_core/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "vexa_core/log_process.hpp"
#include "vexa_core/log_record.hpp"
#include "vexa_core/log_writer.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/utf8.hpp"

namespace vexa_core::log {
namespace {

// The most addresses the program was handed whose user info records hide;
// the oldest goes first (a game asks a ticket per connection).
constexpr std::size_t known_addresses_kept = 16;

// The sink every logger writes to: each record is made safe once here, then
// handed to standard error and every added sink.
class SafeRecords final : public spdlog::sinks::dist_sink<std::mutex> {
 public:
  void add_known_address(std::string_view address) {
    auto known = known_user_info(address);
    if (!known) return;
    std::lock_guard lock(mutex_);
    if (std::ranges::any_of(known_, [&](const KnownUserInfo& kept) { return kept.prefix == known->prefix; })) return;
    if (known_.size() == known_addresses_kept) known_.erase(known_.begin());
    known_.push_back(std::move(*known));
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    const auto safe = safe_record_text(std::string_view(message.payload.data(), message.payload.size()), known_);
    if (!safe) {
      dist_sink::sink_it_(message);
      return;
    }
    spdlog::details::log_msg changed = message;
    changed.payload = spdlog::string_view_t(safe->data(), safe->size());
    dist_sink::sink_it_(changed);
  }

 private:
  std::vector<KnownUserInfo> known_;  // guarded by the sink's mutex
};

// Every record's layout on standard error.
constexpr const char* record_pattern = "%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n: %v";

// The record that tells how many records standard error did not take.
std::string dropped_report(std::uint64_t dropped) {
  const std::string text = fmt::format("пропущено записей журнала: {} (поток ошибок не принимал их)", dropped);
  const spdlog::details::log_msg message("vexa_core::log", Level::warn, text);
  spdlog::pattern_formatter formatter(record_pattern, spdlog::pattern_time_type::utc);
  spdlog::memory_buf_t line;
  formatter.format(message, line);
  return fmt::to_string(line);
}

// Standard error behind a bounded queue (log_writer.hpp): a launcher that
// never reads the pipe, or a stopped terminal, must not stop a frame or the
// end of the program.
class QueuedStandardError final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  QueuedStandardError() : writer_(STDERR_FILENO, WriterLimits{}, dropped_report) {}
  void flush_queue() { writer_.flush(); }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    line_.clear();
    formatter_->format(message, line_);
    writer_.push(std::string_view(line_.data(), line_.size()));
  }
  void flush_() override {}

 private:
  spdlog::memory_buf_t line_;  // reused: a warm record allocates nothing here
  QueuedWriter writer_;
};

// Logging is process-wide by nature: the filter and the sink live here, behind a
// mutex, so that loggers created on any thread see the same settings. Every
// logger writes to one distributing sink (standard error, plus whatever
// `add_sink` attached), which has its own lock, so sinks can be added while
// other threads log.
struct Settings {
  std::mutex mutex;
  Filter filter = default_filter();
  std::shared_ptr<QueuedStandardError> standard_error = std::make_shared<QueuedStandardError>();
  std::shared_ptr<SafeRecords> sink = make_sink(standard_error);

  static std::shared_ptr<SafeRecords> make_sink(std::shared_ptr<QueuedStandardError> standard_error) {
    auto made = std::make_shared<SafeRecords>();
    made->add_sink(std::move(standard_error));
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

// A value from the environment as a warning shows it: the quoted form
// (text/placeholders.hpp) of its first `quoted_characters` characters, with
// invalid UTF-8 replaced by U+FFFD byte by byte, and "…" after the closing
// quote when it was cut.
std::string quoted(std::string_view value) {
  std::string kept;
  std::size_t characters = 0;
  while (!value.empty() && characters < quoted_characters) {
    const auto character = text::first_code_point(value);
    ++characters;
    const std::size_t length = character ? character->length : 1;
    kept += character ? value.substr(0, length) : std::string_view("\uFFFD");
    value.remove_prefix(length);
  }
  std::string out = text::quoted_form(kept);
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
  created->set_pattern(record_pattern, spdlog::pattern_time_type::utc);
  created->set_level(state.filter.level_for(name));
  spdlog::register_logger(created);
  return created;
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) { settings().sink->add_sink(std::move(sink)); }

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { settings().sink->remove_sink(sink); }

void add_known_address(std::string_view address) { settings().sink->add_known_address(address); }

void flush_standard_error() { settings().standard_error->flush_queue(); }

}  // namespace vexa_core::log
