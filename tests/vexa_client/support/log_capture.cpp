/*
 * Routes vexa_core log output into an in-memory spdlog sink for as long as a LogCapture lives. The
 * constructor adds the sink and then lowers the filter to trace; the destructor restores the
 * default filter and then removes the sink. Records are read as copies taken under the sink's
 * mutex.
 */
#include "vexa_client/support/log_capture.hpp"

#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace vexa_client::testing {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Copies under the base class's mutex, so the caller reads a snapshot while logging goes on.
  std::vector<LogRecord> taken() {
    std::lock_guard lock(mutex_);
    return records_;
  }

 protected:
  // base_sink calls this with mutex_ already held. Only the unformatted payload and the logger
  // name are kept, without time or level formatting.
  void sink_it_(const spdlog::details::log_msg& message) override {
    records_.push_back(LogRecord{message.level, std::string(message.logger_name.begin(), message.logger_name.end()),
                                 std::string(message.payload.begin(), message.payload.end())});
  }
  void flush_() override {}

 private:
  std::vector<LogRecord> records_;  // guarded by the base class's mutex_
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  vexa_core::log::add_sink(sink_);
  vexa_core::log::setup(vexa_core::log::Filter{vexa_core::log::Level::trace, {}});
}

LogCapture::~LogCapture() {
  vexa_core::log::setup(vexa_core::log::default_filter());
  vexa_core::log::remove_sink(sink_);
}

std::vector<LogRecord> LogCapture::records() const { return sink_->taken(); }

// Each call scans a fresh snapshot, so records logged after an earlier call are included.
bool LogCapture::contains(std::string_view needle) const {
  for (const auto& record : records()) {
    if (record.text.find(needle) != std::string::npos || record.target.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vexa_client::testing
