#pragma once
// One levelled logger to standard error. Every record carries the module path
// of its emitter as its target ("vexa_net::codec"); a filter decides per target
// which levels pass. The filter text has the form "level[,target=level]...",
// where the longest matching target prefix (on a "::" boundary) wins.

#include <spdlog/spdlog.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_core::log {

using Level = spdlog::level::level_enum;

struct Directive {
  std::string target;
  Level level = Level::info;
};

struct Filter {
  Level default_level = Level::info;
  std::vector<Directive> directives;

  // The level for records of `target`: the longest directive whose target is
  // `target` itself or a parent module of it, else the default.
  Level level_for(std::string_view target) const;
};

// The name of the environment variable that replaces the default filter.
inline constexpr const char* filter_variable = "VEXA_LOG";

// Info everywhere, the GPU layer's internal modules at warn.
Filter default_filter();

// Parses "level[,target=level]..."; levels are error, warn, info, debug, trace, off.
std::expected<Filter, std::string> parse_filter(std::string_view text);

// Installs the filter for every logger made so far and from now on.
void setup(const Filter& filter);

// Reads VEXA_LOG (a bad value is reported and the default kept) and calls setup.
void setup_from_environment();

// The logger of one module path; created on first use, shared afterwards.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Adds a sink beside standard error that every logger, made before or after,
// writes to; for test capture and diagnostics. Records still pass each
// logger's filter level first.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

}  // namespace vexa_core::log
