#pragma once
// Captures every log record of every vexa logger while it lives, at every
// level: installs a sink beside standard error and lowers the filter to trace,
// then restores the default filter. Tests use it to check what reaches a log
// (and what never must, such as tokens and message bytes).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_core/log.hpp"

namespace vexa_client::testing {

struct LogRecord {
  vexa_core::log::Level level = vexa_core::log::Level::info;
  std::string target;  // the logger's name, e.g. "vexa_client::net::native"
  std::string text;    // the formatted message without time or level
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // Whether any record's text or target contains `needle` (bytes compared as they are).
  bool contains(std::string_view needle) const;

  class Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace vexa_client::testing
