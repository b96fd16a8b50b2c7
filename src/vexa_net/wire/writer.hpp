#pragma once
// Sinks of encoded bytes. `Writer` appends to a caller's buffer, which grows by
// doubling and is cut to the written length by `finish`, so that a buffer
// reused from message to message stops allocating once it is large enough.
// Writing over a buffer from a start offset keeps its old bytes as room, so a
// reused buffer is not zero-filled again for every message.
// `RawWriter` writes into room a Writer has claimed beforehand, without a check
// per byte: the codec claims the largest size of a bounded record at once.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "vexa_net/codec_error.hpp"
#include "vexa_net/wire/varint.hpp"

namespace vexa_net::wire {

namespace detail {

template <class Unsigned>
std::uint8_t* write_little_endian(std::uint8_t* at, Unsigned bits) {
  if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
  std::memcpy(at, &bits, sizeof bits);
  return at + sizeof bits;
}

}  // namespace detail

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out), used_(out.size()) {}
  // Writes from `start`; the bytes from there on are overwritten.
  Writer(std::vector<std::uint8_t>& out, std::size_t start) : out_(out), used_(start) { assert(start <= out.size()); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // A value that cannot go on the wire; the first failure is kept.
  void fail(CodecFailure failure) {
    if (failed_) return;
    failed_ = true;
    failure_ = failure;
  }
  bool ok() const { return !failed_; }
  std::optional<CodecFailure> failure() const { return failed_ ? std::optional(failure_) : std::nullopt; }

  void put_byte(std::uint8_t byte) {
    reserve(1);
    out_[used_++] = byte;
  }
  void put_varint(std::uint64_t value) {
    reserve(max_varint_bytes);
    used_ = static_cast<std::size_t>(write_varint(out_.data() + used_, value) - out_.data());
  }
  void put_f32(float value) { put_little_endian(std::bit_cast<std::uint32_t>(value)); }
  void put_f64(double value) { put_little_endian(std::bit_cast<std::uint64_t>(value)); }
  void put_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    reserve(bytes.size());
    std::memcpy(out_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  // Room for at least `count` bytes at the end, to be filled by a RawWriter
  // and handed back through `commit`.
  std::uint8_t* claim(std::size_t count) {
    reserve(count);
    return out_.data() + used_;
  }
  void commit(const std::uint8_t* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

  // Cuts the buffer to what was written; the writer must not be used afterwards.
  void finish() { out_.resize(used_); }

 private:
  template <class Unsigned>
  void put_little_endian(Unsigned bits) {
    reserve(sizeof bits);
    detail::write_little_endian(out_.data() + used_, bits);
    used_ += sizeof bits;
  }

  void reserve(std::size_t count) {
    if (out_.size() - used_ < count) [[unlikely]]
      grow(used_ + count);
  }

  // Out of line, so that the check above inlines into every put.
  [[gnu::noinline]] void grow(std::size_t needed) {
    // Within the capacity, take a few pages at a time: the zero fill of what is
    // taken is paid again by every message that reuses the buffer. Beyond it,
    // double.
    constexpr std::size_t step = 4096;
    if (needed <= out_.capacity()) {
      out_.resize(std::min(out_.capacity(), std::max(needed, out_.size() + step)));
    } else {
      out_.resize(std::max({needed, out_.size() * 2, std::size_t{256}}));
    }
  }

  std::vector<std::uint8_t>& out_;
  std::size_t used_;
  // A plain flag rather than an optional: this sits on the hottest path.
  bool failed_ = false;
  CodecFailure failure_ = CodecFailure::UnexpectedEnd;
};

class RawWriter {
 public:
  RawWriter(Writer& owner, std::uint8_t* at) : owner_(owner), at_(at) {}

  void fail(CodecFailure failure) { owner_.fail(failure); }
  void put_byte(std::uint8_t byte) { *at_++ = byte; }
  void put_varint(std::uint64_t value) { at_ = write_varint(at_, value); }
  void put_f32(float value) { at_ = detail::write_little_endian(at_, std::bit_cast<std::uint32_t>(value)); }
  void put_f64(double value) { at_ = detail::write_little_endian(at_, std::bit_cast<std::uint64_t>(value)); }
  void put_bytes(std::span<const std::uint8_t> bytes) {
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  const std::uint8_t* end() const { return at_; }

 private:
  Writer& owner_;
  std::uint8_t* at_;
};

}  // namespace vexa_net::wire
