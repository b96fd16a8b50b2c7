#pragma once

// The flat tree of a taken JSON value (see taken_value.hpp): nodes in pre-order
// in one array, texts in one buffer, both reused from record to record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_game::file {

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
  const TakenNode& node(Index index) const { return nodes_[index]; }
  std::string_view text(Index index) const {
    const TakenNode& n = nodes_[index];
    return std::string_view(texts_).substr(n.text_offset, n.text_length);
  }
  // The node after the whole subtree of `index`.
  Index skip(Index index) const { return index + nodes_[index].span; }
  // The first child of an array or object (an object's children alternate key, value).
  static Index first_child(Index index) { return index + 1; }

  Index add(TakenNode::Kind kind);
  Index add_text(TakenNode::Kind kind, std::string_view text);
  TakenNode& at(Index index) { return nodes_[index]; }
  Index size() const { return static_cast<Index>(nodes_.size()); }
  void close_container(Index index) { nodes_[index].span = size() - index; }

 private:
  std::vector<TakenNode> nodes_;
  std::string texts_;
};

}  // namespace vexa_game::file
