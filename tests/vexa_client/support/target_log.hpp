/*
 * Attaches one shared in-memory sink to each named logger for as long as the object lives,
 * lowering each logger to trace so every record reaches it. The destructor detaches the sink and
 * puts each saved level back. Tests read the captured lines through text or contains.
 */
#pragma once
// Records every log record of a few named targets while it lives, at every
// level, as "level text" lines; restores each logger's level afterwards.

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/log.hpp"

namespace vexa_client::testing {

class TargetLog {
 public:
  explicit TargetLog(std::initializer_list<std::string_view> targets)
      : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
    sink_->set_pattern("%l %v");
    sink_->set_level(spdlog::level::trace);
    for (const auto target : targets) {
      auto logger = vexa_core::log::logger(target);
      // The level is saved before it is lowered so the destructor can restore it.
      attached_.push_back({logger, logger->level()});
      logger->sinks().push_back(sink_);
      logger->set_level(spdlog::level::trace);
    }
  }
  TargetLog(const TargetLog&) = delete;
  TargetLog& operator=(const TargetLog&) = delete;
  ~TargetLog() {
    for (auto& [logger, level] : attached_) {
      auto& sinks = logger->sinks();
      // Only this object's sink is removed, so sinks the logger had before stay in place.
      sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
      logger->set_level(level);
    }
  }

  std::string text() const {
    // Flushing first makes records still held by the sink show up in the returned text.
    sink_->flush();
    return stream_.str();
  }
  bool contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }

 private:
  struct Attached {
    std::shared_ptr<spdlog::logger> logger;
    spdlog::level::level_enum level;
  };
  // Declared before sink_, which is built with a reference to it; member order sets construction
  // order.
  std::ostringstream stream_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  std::vector<Attached> attached_;
};

}  // namespace vexa_client::testing
