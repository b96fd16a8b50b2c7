// Where two byte ranges first differ, as each scan under the text orderings
// finds it: the SSE2 one every machine may run and the AVX2 one (where this
// machine has AVX2). The ranges lie against pages that may not be read, before
// or after them, so that a scan reading a byte outside a range crashes.

#include "vexa_script/shim/common_prefix.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vexa_script::shim {
namespace {

// Pages that may be read and written, between two that may not.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t length)
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))), inner_((length + page_ - 1) / page_ * page_ + page_) {
    void* const mapped = mmap(nullptr, inner_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(mapped);
    if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(base_ + page_ + inner_, page_, PROT_NONE) != 0) {
      munmap(base_, inner_ + 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, inner_ + 2 * page_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  bool mapped() const { return base_ != nullptr; }
  // `length` bytes right after the guard page in front.
  unsigned char* after_front_guard() const { return base_ + page_; }
  // `length` bytes ending right at the guard page behind.
  unsigned char* before_back_guard(size_t length) const { return base_ + page_ + inner_ - length; }

 private:
  size_t page_;
  size_t inner_;
  unsigned char* base_ = nullptr;
};

using Scan = uint32_t (*)(const unsigned char*, const unsigned char*, uint32_t);

struct NamedScan {
  const char* name;
  Scan scan;
  bool runs_here;
};

// Lengths at either side of a 16-byte lane, a 32-byte lane, two lanes, a
// 128-byte round and a few rounds; the texts of the orderings start 8 bytes
// past a 16-byte boundary, which the "before the back guard" placement of
// some of these lengths gives, and a round starts where the first range is
// 32-byte aligned, which the lengths vary.
constexpr uint32_t lengths[] = {0,   1,   15,  16,  17,  31,  32,  33,  63,  64,   65,  96,
                                127, 128, 129, 160, 200, 255, 256, 257, 300, 1000, 4099};

// Where the ranges differ: at either side of each lane and round boundary from
// the start and from the end; `length` means nowhere.
std::vector<uint32_t> differing_at(uint32_t length) {
  std::vector<uint32_t> at = {length};
  for (const uint32_t from_start :
       {0u, 1u, 15u, 16u, 31u, 32u, 33u, 63u, 64u, 95u, 96u, 127u, 128u, 129u, 150u, 200u, 255u, 256u}) {
    if (from_start < length) at.push_back(from_start);
  }
  for (const uint32_t from_end : {1u, 16u, 17u, 31u, 32u, 33u, 64u, 65u, 128u, 129u}) {
    if (from_end <= length) at.push_back(length - from_end);
  }
  return at;
}

TEST(CommonPrefix, EachScanFindsTheFirstDifferenceWithoutReadingPastEitherRange) {
  const NamedScan scans[] = {
      {"sse2", common_prefix_sse2, true},
      {"avx2", common_prefix_avx2, __builtin_cpu_supports("avx2") != 0},
  };
  enum class Placement { both_before_back_guard, both_after_front_guard, a_before_back_b_after_front };
  for (const uint32_t length : lengths) {
    GuardedBytes a_pages(length);
    GuardedBytes b_pages(length);
    ASSERT_TRUE(a_pages.mapped() && b_pages.mapped());
    for (const Placement placement : {Placement::both_before_back_guard, Placement::both_after_front_guard,
                                      Placement::a_before_back_b_after_front}) {
      unsigned char* const a = placement == Placement::both_after_front_guard ? a_pages.after_front_guard()
                                                                              : a_pages.before_back_guard(length);
      unsigned char* const b = placement == Placement::both_before_back_guard ? b_pages.before_back_guard(length)
                                                                              : b_pages.after_front_guard();
      for (const uint32_t at : differing_at(length)) {
        // Bytes that vary along the range, so that a lane read at the wrong
        // place in one range would not match the other.
        for (uint32_t i = 0; i < length; ++i) a[i] = b[i] = static_cast<unsigned char>(i * 7 + 1);
        if (at < length) b[at] = static_cast<unsigned char>(a[at] ^ 0x80);
        for (const NamedScan& scan : scans) {
          if (!scan.runs_here) continue;
          EXPECT_EQ(scan.scan(a, b, length), at)
              << scan.name << ": length " << length << ", differing at " << at << ", placement "
              << static_cast<int>(placement) << ", a at " << reinterpret_cast<uintptr_t>(a) % 32 << " mod 32";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vexa_script::shim
