#pragma once
// A record of one kind that outside input can repeat without end (a server
// sending garbage, many messages a frame): the first `told_per_interval` of an
// interval are logged as they are, the ones after them are counted and told as
// one record at most once per interval. The clock is the caller's, so that
// tests step it.

#include <cstdint>
#include <limits>

namespace vexa_client::game {

struct RepeatedWarning {
  double interval = 0.0;  // in the caller's clock
  std::uint64_t told_per_interval = 1;
  double interval_start = std::numeric_limits<double>::lowest();
  std::uint64_t told = 0;    // records since `interval_start`, a summary included
  std::uint64_t untold = 0;  // occurrences since the last record, not logged

  // Whether this occurrence at `now` is to be logged itself; otherwise it is
  // counted for the next summary. Once one is counted, the rest wait for the
  // summary too, so that the records keep the occurrences' order.
  bool occurred(double now) {
    if (untold == 0) {
      if (now - interval_start >= interval) {
        interval_start = now;
        told = 0;
      }
      if (told < told_per_interval) {
        ++told;
        return true;
      }
    }
    ++untold;
    return false;
  }

  // The occurrences to tell in a summary at `now`: those untold, once the
  // interval that counted them is over; 0 when nothing is due. The summary is
  // the first record of the next interval.
  std::uint64_t summary_due(double now) {
    if (untold == 0 || now - interval_start < interval) return 0;
    interval_start = now;
    told = 1;
    const std::uint64_t count = untold;
    untold = 0;
    return count;
  }
};

}  // namespace vexa_client::game
