#pragma once
// A scriptable hub on 127.0.0.1 (plain HTTP or HTTPS) for tests. Each route
// (method and target) holds a queue of replies; the last one repeats once the
// others are used. Unscripted routes answer 404. Every request is recorded.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_client/support/test_certificates.hpp"

namespace vexa_test {

struct HubReply {
  unsigned status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay_before_status{0};
  std::chrono::milliseconds delay_mid_body{0};  // half the body, a pause, the rest
  bool close_without_answer = false;
  // When not empty: these bytes instead of the reply (a status line and the
  // start of a line that never ends), then 'a' without end until the client
  // hangs up.
  std::string endless_after;
};

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  std::chrono::steady_clock::time_point at;

  // The first header of that name (case-insensitive), or none.
  std::optional<std::string> header(std::string_view name) const;
};

class TestHub {
 public:
  // Plain HTTP without certificates, HTTPS with them.
  explicit TestHub(std::optional<vexa_client::testing::TestPki> tls = std::nullopt);
  ~TestHub();
  TestHub(const TestHub&) = delete;
  TestHub& operator=(const TestHub&) = delete;

  // "http://127.0.0.1:port" or "https://127.0.0.1:port".
  std::string base() const;
  std::uint16_t port() const;

  void script(std::string method, std::string target, std::vector<HubReply> replies);
  std::vector<RecordedRequest> requests() const;
  // How many requests had this target.
  std::size_t count(std::string_view target) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A JSON listing entry for tests.
std::string listing_json(std::string_view slug, std::optional<int> protocol = std::nullopt);

}  // namespace vexa_test
