#pragma once
// A warning of one kind that outside input can repeat without end (a server
// sending garbage, many messages a frame): the first is logged as it is, the
// ones after it are counted and told as one record at most once per interval.
// The clock is the caller's, so that tests step it.

#include <cstdint>
#include <limits>

namespace vexa_client::game {

struct RepeatedWarning {
  double interval = 0.0;  // in the caller's clock
  double last_record = std::numeric_limits<double>::lowest();
  std::uint64_t untold = 0;  // occurrences since the last record, not logged

  // Whether this occurrence at `now` is to be logged itself; otherwise it is
  // counted for the next summary.
  bool occurred(double now) {
    if (untold == 0 && now - last_record >= interval) {
      last_record = now;
      return true;
    }
    ++untold;
    return false;
  }

  // The occurrences to tell in a summary at `now`: those untold, once the
  // interval since the last record has passed; 0 when nothing is due.
  std::uint64_t summary_due(double now) {
    if (untold == 0 || now - last_record < interval) return 0;
    last_record = now;
    const std::uint64_t count = untold;
    untold = 0;
    return count;
  }
};

}  // namespace vexa_client::game
