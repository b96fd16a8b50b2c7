#pragma once

// The flat tree of a taken JSON value (see taken_value.hpp): nodes in pre-order,
// texts in one buffer, both reused from record to record.
//
// A hostile text can make a taken value of a million tiny values ("0,0,0..."),
// so a node is kept in 16 bytes, and the nodes lie in blocks that are never
// moved: the tree costs at most eight times the text it was taken from, with no
// reallocation peak on top.

#include <bit>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vexa_game::file {

// One node as the readers see it, unpacked from its stored form.
struct TakenNode {
  enum class Kind : std::uint8_t {
    null,
    boolean,
    unsigned_integer,
    signed_integer,
    floating,
    string,
    array,
    object,
    key
  };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint32_t count = 0;  // elements of an array, members of an object
  std::uint32_t span = 1;   // nodes of this subtree, itself included
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
};

class TakenValue {
 public:
  using Index = std::uint32_t;

  void clear() {
    nodes_.clear();
    texts_.clear();
  }
  TakenNode node(Index index) const;
  std::string_view text(Index index) const {
    const Stored& stored = nodes_[index];
    return std::string_view(texts_).substr(stored.payload, stored.small);
  }
  // The node after the whole subtree of `index`.
  Index skip(Index index) const {
    const Stored& stored = nodes_[index];
    const bool container = stored.kind == TakenNode::Kind::array || stored.kind == TakenNode::Kind::object;
    return index + (container ? static_cast<Index>(stored.payload) : 1);
  }
  // The first child of an array or object (an object's children alternate key, value).
  static Index first_child(Index index) { return index + 1; }
  Index size() const { return static_cast<Index>(nodes_.size()); }

  // Building, in pre-order.
  Index add(TakenNode::Kind kind) {
    nodes_.push_back({kind, false, 0, kind == TakenNode::Kind::array || kind == TakenNode::Kind::object ? 1U : 0U});
    return size() - 1;
  }
  Index add_text(TakenNode::Kind kind, std::string_view text);
  Index add_boolean(bool value) {
    nodes_.push_back({TakenNode::Kind::boolean, value, 0, 0});
    return size() - 1;
  }
  Index add_unsigned(std::uint64_t value) { return add_number(TakenNode::Kind::unsigned_integer, value); }
  Index add_signed(std::int64_t value) {
    return add_number(TakenNode::Kind::signed_integer, static_cast<std::uint64_t>(value));
  }
  Index add_float(double value) {
    return add_number(TakenNode::Kind::floating, std::bit_cast<std::uint64_t>(value));
  }
  // One more element or member of the container at `index`.
  void count_child(Index index) { ++nodes_[index].small; }
  void close_container(Index index) { nodes_[index].payload = size() - index; }

 private:
  // A container keeps its count in `small` and its span in `payload`; a text
  // its length and offset; a number its bits in `payload`.
  struct Stored {
    TakenNode::Kind kind;
    bool boolean;
    std::uint32_t small;
    std::uint64_t payload;
  };
  static_assert(sizeof(Stored) == 16);

  Index add_number(TakenNode::Kind kind, std::uint64_t bits) {
    nodes_.push_back({kind, false, 0, bits});
    return size() - 1;
  }

  std::deque<Stored> nodes_;
  std::string texts_;
};

}  // namespace vexa_game::file
