#pragma once
// The records one named logger writes while a capture lives, one line each
// (the message alone), at `level` and above; the logger's level is restored
// afterwards. Tests read what a script printed or a library logged with it.

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/log.hpp"

namespace vexa_test {

class LoggerCapture {
 public:
  explicit LoggerCapture(std::string_view target, spdlog::level::level_enum level = spdlog::level::info)
      : logger_(vexa_core::log::logger(target)), level_(logger_->level()) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
    logger_->set_level(level);
  }
  ~LoggerCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    logger_->set_level(level_);
  }
  LoggerCapture(const LoggerCapture&) = delete;
  LoggerCapture& operator=(const LoggerCapture&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(stream_.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  spdlog::level::level_enum level_;
  std::ostringstream stream_;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_;
};

}  // namespace vexa_test
