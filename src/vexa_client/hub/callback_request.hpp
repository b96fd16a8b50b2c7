#pragma once
// What the sign-in's loopback listener makes of one connection's bytes, apart
// from any socket so that it can be tested and fuzzed on its own: gathering
// the request line from reads of any size, and the answer to that line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_client::hub {

// A request line must end within this many bytes; browsers send a few hundred.
inline constexpr std::size_t request_line_limit = 8192;

// Gathers the first line of a request from the reads of one connection. The
// line ends at LF (a CR before it is trailing blank space to the reader).
class RequestLineReader {
 public:
  enum class Status { reading, complete, too_long };

  // Adds the bytes of one read; bytes after the line end are ignored.
  Status feed(std::string_view bytes);
  // The peer has finished sending: what arrived is the whole line.
  Status finish();

  Status status() const { return status_; }
  // The line without its end; meaningful once complete.
  std::string_view line() const { return line_; }

 private:
  std::string line_;
  Status status_ = Status::reading;
};

struct CallbackAnswer {
  std::string bytes;                // the whole reply to write
  std::optional<std::string> code;  // set only for a good callback
};

// The reply to one request line: the 404 for anything but "/callback", else
// the success page with the code when the query holds a code and exactly the
// expected state, or the failure page.
CallbackAnswer answer_callback_request(std::string_view request_line, std::string_view expected_state);

// The reply to a request whose reading is over: a line past the limit is
// answered like a line without a target, with the 404.
CallbackAnswer answer_callback_request(const RequestLineReader& request, std::string_view expected_state);

}  // namespace vexa_client::hub
