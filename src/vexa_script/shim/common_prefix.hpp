#pragma once
// How many leading bytes two byte ranges share: the scan under the VM's text
// orderings (text_orderings.cpp), which pay for the bytes compared up to the
// first that differs and so must know where that is, which memcmp does not
// tell. Both scans look at whole lanes while the bytes agree and end on a lane
// that may overlap the one before it, so that neither reads a byte before `a`
// or `b` or at or past `length`. Inline, so that the ordering's own code holds
// the scan: a call in between costs as much as scanning a short text.

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vexa_script::shim {

// Sixteen-byte lanes (SSE2), for every x86-64 machine: 64 bytes at a time
// while they agree, then sixteen at a time, the last sixteen as one window
// ending at `length`.
inline uint32_t common_prefix_sse2(const unsigned char* a, const unsigned char* b, uint32_t length) {
  constexpr uint32_t lane = 16;
  if (length < lane) {
    uint32_t same = 0;
    while (same < length && a[same] == b[same]) ++same;
    return same;
  }
  const auto equal = [&](uint32_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
  };
  // Bit i set where byte i of the lane differs.
  const auto differing = [](__m128i lane_equal) {
    return static_cast<uint32_t>(_mm_movemask_epi8(lane_equal)) ^ 0xffffu;
  };
  uint32_t at = 0;
  for (; at + 4 * lane <= length; at += 4 * lane) {
    const __m128i all_equal = _mm_and_si128(_mm_and_si128(equal(at), equal(at + lane)),
                                            _mm_and_si128(equal(at + 2 * lane), equal(at + 3 * lane)));
    if (differing(all_equal) != 0) break;
  }
  for (; at + lane <= length; at += lane) {
    if (const uint32_t lanes = differing(equal(at)); lanes != 0)
      return at + static_cast<uint32_t>(std::countr_zero(lanes));
  }
  const uint32_t last = length - lane;
  const uint32_t lanes = differing(equal(last));
  return lanes != 0 ? last + static_cast<uint32_t>(std::countr_zero(lanes)) : length;
}

// The build targets every x86-64 machine: only code compiled for AVX2 may
// hold this scan (its lambdas too), and only a machine with AVX2 may run that
// code. Each compiler has its own way to say so for a stretch of code.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// 32-byte lanes (AVX2), as fast as the C library's memcmp at telling that two
// texts differ: the first 128 bytes lane by lane (texts that differ mostly
// differ early), then 128 bytes a round from where `a` is 32-byte aligned (a
// lane across two cache lines costs two loads), then lane by lane, the last
// lane as one window ending at `length`.
inline uint32_t common_prefix_avx2(const unsigned char* a, const unsigned char* b, uint32_t length) {
  // Offsets as wide as pointers: no widening of each before it is added.
  constexpr size_t lane = 32;
  constexpr size_t round = 4 * lane;
  if (length < lane) return common_prefix_sse2(a, b, length);
  const auto equal = [&](size_t at) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at)));
  };
  // Bit i set where byte i of the lane differs.
  const auto differing = [](__m256i lane_equal) { return ~static_cast<uint32_t>(_mm256_movemask_epi8(lane_equal)); };
  const auto first = [](size_t at, uint32_t lanes) { return static_cast<uint32_t>(at) + std::countr_zero(lanes); };
  size_t at = 0;
  for (; at < round && at + lane <= length; at += lane) {
    if (const uint32_t lanes = differing(equal(at)); lanes != 0) return first(at, lanes);
  }
  if (at == round) {  // the text is a round or longer
    // Measured against the last round's start: the loop keeps one offset.
    const size_t last_round = length - round;
    for (at -= reinterpret_cast<uintptr_t>(a) % lane; at <= last_round; at += round) {
      const __m256i e0 = equal(at), e1 = equal(at + lane), e2 = equal(at + 2 * lane), e3 = equal(at + 3 * lane);
      if (differing(_mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3))) != 0) {
        if (const uint32_t lanes = differing(e0); lanes != 0) return first(at, lanes);
        if (const uint32_t lanes = differing(e1); lanes != 0) return first(at + lane, lanes);
        if (const uint32_t lanes = differing(e2); lanes != 0) return first(at + 2 * lane, lanes);
        return first(at + 3 * lane, differing(e3));
      }
    }
    for (; at + lane <= length; at += lane) {
      if (const uint32_t lanes = differing(equal(at)); lanes != 0) return first(at, lanes);
    }
  }
  const size_t last = length - lane;
  const uint32_t lanes = differing(equal(last));
  return lanes != 0 ? first(last, lanes) : length;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace vexa_script::shim
