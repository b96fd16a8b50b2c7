#pragma once

// The flat tree of a buffered JSON value (see buffered_value.hpp): nodes in pre-order,
// texts in one buffer, both reused from record to record.
//
// A hostile text can make a buffered value of a million tiny values ("0,0,0..."),
// so a node is kept in 16 bytes, and the nodes lie in blocks that are never
// moved: the tree costs at most eight times the text it was read from, with no
// reallocation peak on top.

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_game::file {

// One node as the readers see it, unpacked from its stored form.
struct BufferedNode {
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

class BufferedValue {
 public:
  using Index = std::uint32_t;

  // Keeps the blocks and the text buffer for the next value.
  void clear() {
    size_ = 0;
    texts_.clear();
  }
  BufferedNode node(Index index) const {
    const Stored& stored = at(index);
    BufferedNode node;
    node.kind = stored.kind;
    switch (stored.kind) {
      case BufferedNode::Kind::null:
        break;
      case BufferedNode::Kind::boolean:
        node.boolean = stored.boolean;
        break;
      case BufferedNode::Kind::unsigned_integer:
        node.unsigned_value = stored.payload;
        break;
      case BufferedNode::Kind::signed_integer:
        node.signed_value = static_cast<std::int64_t>(stored.payload);
        break;
      case BufferedNode::Kind::floating:
        node.float_value = std::bit_cast<double>(stored.payload);
        break;
      case BufferedNode::Kind::string:
      case BufferedNode::Kind::key:
        node.text_offset = static_cast<std::uint32_t>(stored.payload);
        node.text_length = stored.small;
        break;
      case BufferedNode::Kind::array:
      case BufferedNode::Kind::object:
        node.count = stored.small;
        node.span = static_cast<std::uint32_t>(stored.payload);
        break;
    }
    return node;
  }
  std::string_view text(Index index) const {
    const Stored& stored = at(index);
    return std::string_view(texts_).substr(stored.payload, stored.small);
  }
  // The node after the whole subtree of `index`.
  Index skip(Index index) const {
    const Stored& stored = at(index);
    const bool container = stored.kind == BufferedNode::Kind::array || stored.kind == BufferedNode::Kind::object;
    return index + (container ? static_cast<Index>(stored.payload) : 1);
  }
  // The first child of an array or object (an object's children alternate key, value).
  static Index first_child(Index index) { return index + 1; }
  Index size() const { return size_; }

  // Building, in pre-order.
  Index add(BufferedNode::Kind kind) {
    return push({kind, false, 0, kind == BufferedNode::Kind::array || kind == BufferedNode::Kind::object ? 1U : 0U});
  }
  Index add_text(BufferedNode::Kind kind, std::string_view text);
  Index add_boolean(bool value) { return push({BufferedNode::Kind::boolean, value, 0, 0}); }
  Index add_unsigned(std::uint64_t value) { return add_number(BufferedNode::Kind::unsigned_integer, value); }
  Index add_signed(std::int64_t value) {
    return add_number(BufferedNode::Kind::signed_integer, static_cast<std::uint64_t>(value));
  }
  Index add_float(double value) {
    return add_number(BufferedNode::Kind::floating, std::bit_cast<std::uint64_t>(value));
  }
  // One more element or member of the container at `index`.
  void count_child(Index index) { ++at(index).small; }
  void close_container(Index index) { at(index).payload = size() - index; }

 private:
  // A container keeps its count in `small` and its span in `payload`; a text
  // its length and offset; a number its bits in `payload`.
  struct Stored {
    BufferedNode::Kind kind;
    bool boolean;
    std::uint32_t small;
    std::uint64_t payload;
  };
  static_assert(sizeof(Stored) == 16);

  Index add_number(BufferedNode::Kind kind, std::uint64_t bits) { return push({kind, false, 0, bits}); }

  static constexpr Index block_bits = 8;
  static constexpr Index block_size = Index{1} << block_bits;

  const Stored& at(Index index) const { return blocks_[index >> block_bits][index & (block_size - 1)]; }
  Stored& at(Index index) { return blocks_[index >> block_bits][index & (block_size - 1)]; }
  Index push(const Stored& stored) {
    if ((size_ >> block_bits) == blocks_.size()) [[unlikely]]
      blocks_.push_back(std::make_unique<Stored[]>(block_size));
    at(size_) = stored;
    return size_++;
  }

  // Blocks of nodes, kept from value to value.
  std::vector<std::unique_ptr<Stored[]>> blocks_;
  Index size_ = 0;
  std::string texts_;
};

}  // namespace vexa_game::file
