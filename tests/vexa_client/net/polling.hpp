#pragma once
// Polling a connection from a test: events in arrival order, as short texts
// that make a failed expectation readable.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "vexa_client/net/connection.hpp"

namespace vexa_client::net::polling {

using namespace std::chrono_literals;
using native::Bytes;
using native::Connection;

inline std::string describe(const NetEvent& event) {
  if (std::holds_alternative<Connected>(event)) return "Connected";
  if (const auto* data = std::get_if<Data>(&event)) return "Data[" + std::to_string(data->bytes.size()) + "]";
  return "Closed(" + std::get<Closed>(event).reason + ")";
}

// Polls until `done` holds for the events so far, a Closed arrives, or `limit` passes.
template <class Done>
std::vector<NetEvent> poll_until(Connection& connection, Done done, std::chrono::milliseconds limit = 5s) {
  std::vector<NetEvent> events;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end && !done(events)) {
    if (auto event = connection.poll()) {
      const bool closed = std::holds_alternative<Closed>(*event);
      events.push_back(std::move(*event));
      if (closed) break;
      continue;
    }
    std::this_thread::sleep_for(1ms);
  }
  return events;
}

inline std::vector<NetEvent> poll_until_closed(Connection& connection, std::chrono::milliseconds limit = 5s) {
  return poll_until(connection, [](const std::vector<NetEvent>&) { return false; }, limit);
}

inline std::vector<NetEvent> poll_count(Connection& connection, std::size_t count, std::chrono::milliseconds limit = 5s) {
  return poll_until(connection, [count](const std::vector<NetEvent>& events) { return events.size() >= count; }, limit);
}

inline std::vector<std::string> described(const std::vector<NetEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(describe(event));
  return out;
}

// Threads of this process named "vexa-net" right now.
inline std::size_t network_threads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "vexa-net") ++count;
  }
  return count;
}

// Waits until no more than `count` network threads are left.
inline bool network_threads_drop_to(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (network_threads() > count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace vexa_client::net::polling
