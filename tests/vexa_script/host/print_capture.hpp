#pragma once
// What scripts print (the machine logs each line under "vexa_script::print"),
// kept while a capture lives, so that a test can run a snippet as written.

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "vexa_core/log.hpp"

namespace vexa_script::testing {

class PrintCapture {
 public:
  PrintCapture() : logger_(vexa_core::log::logger("vexa_script::print")), level_(logger_->level()) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
    logger_->set_level(spdlog::level::debug);
  }
  ~PrintCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    logger_->set_level(level_);
  }
  PrintCapture(const PrintCapture&) = delete;
  PrintCapture& operator=(const PrintCapture&) = delete;

  // The printed lines joined by "; " (arguments keep print's tabs).
  std::string joined() const {
    std::string text;
    std::istringstream in(stream_.str());
    for (std::string line; std::getline(in, line);) text += (text.empty() ? "" : "; ") + line;
    return text;
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  spdlog::level::level_enum level_;
  std::ostringstream stream_;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_;
};

}  // namespace vexa_script::testing
