#pragma once

// A group of a record's keys held behind one pointer: a record that gives none
// of them costs the pointer alone, and reading it sees the group's defaults. A
// game may hold millions of objects written as little more than `{}`, so the
// object record keeps its rarely given keys in such groups.

#include <memory>

namespace vexa_game::file {

template <class Group>
class KeyGroup {
 public:
  KeyGroup() = default;
  KeyGroup(const KeyGroup& other) : group_(other.group_ ? std::make_unique<Group>(*other.group_) : nullptr) {}
  KeyGroup(KeyGroup&&) noexcept = default;
  KeyGroup& operator=(const KeyGroup& other) {
    if (this != &other) group_ = other.group_ ? std::make_unique<Group>(*other.group_) : nullptr;
    return *this;
  }
  KeyGroup& operator=(KeyGroup&&) noexcept = default;
  ~KeyGroup() = default;

  const Group& operator*() const { return group_ ? *group_ : defaults(); }
  const Group* operator->() const { return &**this; }
  // The group to write into, made with its defaults on first use.
  Group& edit() {
    if (!group_) group_ = std::make_unique<Group>();
    return *group_;
  }
  // Whether a key of the group was given; the values may still be the defaults.
  bool stored() const { return group_ != nullptr; }

  // A group left out equals one given with its default values.
  bool operator==(const KeyGroup& other) const { return **this == *other; }

 private:
  static const Group& defaults() {
    static const Group group{};
    return group;
  }
  std::unique_ptr<Group> group_;
};

}  // namespace vexa_game::file
