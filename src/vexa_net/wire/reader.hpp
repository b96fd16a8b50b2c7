#pragma once
// Sources of encoded bytes. `Reader` reads from the front of a byte slice with
// a bounds check per read; the first failure is kept and every later read then
// fails at once, so a record decoder can read all its fields and check once at
// the end. `RawReader` reads without bounds checks from a slice that the codec
// has first found long enough for the largest form of a bounded record.
//
// A `Reader` also holds the memory the decoded message may still take: lists
// and maps charge their items against it before growing, so that a message
// of a few bytes per item cannot make the receiver hold many times its size.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "vexa_net/codec_error.hpp"
#include "vexa_net/wire/varint.hpp"

namespace vexa_net::wire {

namespace detail {

template <class Unsigned>
Unsigned read_little_endian(const std::uint8_t* at) {
  Unsigned bits = 0;
  std::memcpy(&bits, at, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
  return bits;
}

}  // namespace detail

// The memory a message of `wire_bytes` may take once decoded, beyond its texts
// (which take no more than their bytes). Real messages stay far below it: their
// records take at most about four times their wire size in memory, and the
// constant covers the few small records (areas, state pairs) that take more.
// With list growth the decoder holds at most three times this while decoding.
constexpr std::size_t decoded_memory_limit(std::size_t wire_bytes) { return 6 * wire_bytes + (std::size_t{1} << 20); }

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes)
      : at_(bytes.data()), end_(bytes.data() + bytes.size()), memory_left_(decoded_memory_limit(bytes.size())) {}

  bool ok() const { return !failed_; }
  std::optional<CodecFailure> failure() const { return failed_ ? std::optional(failure_) : std::nullopt; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

  // Records the first failure and stops all further reading.
  void fail(CodecFailure failure) {
    at_ = end_;
    if (failed_) return;
    failed_ = true;
    failure_ = failure;
  }

  std::uint8_t read_byte() {
    if (at_ == end_) [[unlikely]] {
      fail(CodecFailure::UnexpectedEnd);
      return 0;
    }
    return *at_++;
  }

  // Longer-than-needed forms within the limit are accepted.
  template <unsigned Bits>
  std::uint64_t read_varint() {
    using Limit = VarintLimit<Bits>;
    std::uint64_t value = 0;
    for (unsigned index = 0; index < Limit::max_bytes; ++index) {
      if (at_ == end_) [[unlikely]] {
        fail(CodecFailure::UnexpectedEnd);
        return 0;
      }
      const std::uint8_t byte = *at_++;
      if (index == Limit::max_bytes - 1 && byte > Limit::last_byte_max) [[unlikely]] {
        fail(CodecFailure::BadVarint);
        return 0;
      }
      value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * index);
      if ((byte & 0x80) == 0) return value;
    }
    return value;  // unreachable: the last byte's limit has no continuation bit
  }

  float read_f32() { return std::bit_cast<float>(read_little_endian<std::uint32_t>()); }
  double read_f64() { return std::bit_cast<double>(read_little_endian<std::uint64_t>()); }

  // The next `count` bytes, or nothing after an unexpected-end failure.
  const std::uint8_t* take(std::size_t count) {
    if (remaining() < count) [[unlikely]] {
      fail(CodecFailure::UnexpectedEnd);
      return nullptr;
    }
    const std::uint8_t* start = at_;
    at_ += count;
    return start;
  }

  const std::uint8_t* cursor() const { return at_; }
  void advance_to(const std::uint8_t* at) { at_ = at; }

  // Counts `bytes` of decoded memory against the message's allowance; fails
  // with TooLarge once the allowance is spent.
  bool charge_memory(std::size_t bytes) {
    if (bytes > memory_left_) [[unlikely]] {
      fail(CodecFailure::TooLarge);
      return false;
    }
    memory_left_ -= bytes;
    return true;
  }

 private:
  template <class Unsigned>
  Unsigned read_little_endian() {
    const std::uint8_t* bytes = take(sizeof(Unsigned));
    return bytes == nullptr ? 0 : detail::read_little_endian<Unsigned>(bytes);
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::size_t memory_left_;
  // A plain flag rather than an optional: this sits on the hottest path.
  bool failed_ = false;
  CodecFailure failure_ = CodecFailure::UnexpectedEnd;
};

class RawReader {
 public:
  explicit RawReader(const std::uint8_t* at) : at_(at) {}

  bool ok() const { return !failed_; }
  std::optional<CodecFailure> failure() const { return failed_ ? std::optional(failure_) : std::nullopt; }
  // The values read after a failure are meaningless; the caller drops them.
  void fail(CodecFailure failure) {
    if (failed_) return;
    failed_ = true;
    failure_ = failure;
  }

  std::uint8_t read_byte() { return *at_++; }

  template <unsigned Bits>
  std::uint64_t read_varint() {
    using Limit = VarintLimit<Bits>;
    std::uint64_t value = 0;
    for (unsigned index = 0; index < Limit::max_bytes; ++index) {
      const std::uint8_t byte = *at_++;
      if (index == Limit::max_bytes - 1 && byte > Limit::last_byte_max) [[unlikely]] {
        fail(CodecFailure::BadVarint);
        return 0;
      }
      value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * index);
      if ((byte & 0x80) == 0) return value;
    }
    return value;
  }

  float read_f32() {
    const float value = std::bit_cast<float>(detail::read_little_endian<std::uint32_t>(at_));
    at_ += 4;
    return value;
  }
  double read_f64() {
    const double value = std::bit_cast<double>(detail::read_little_endian<std::uint64_t>(at_));
    at_ += 8;
    return value;
  }

  const std::uint8_t* take(std::size_t count) {
    const std::uint8_t* start = at_;
    at_ += count;
    return start;
  }

  const std::uint8_t* cursor() const { return at_; }

 private:
  const std::uint8_t* at_;
  // A plain flag rather than an optional: this sits on the hottest path.
  bool failed_ = false;
  CodecFailure failure_ = CodecFailure::UnexpectedEnd;
};

}  // namespace vexa_net::wire
