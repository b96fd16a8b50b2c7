#pragma once
// Scratch storage behind converted values: the strings and lists a RawValue
// points into live here until the storage is cleared. Cleared storage is
// written over by the next values, so that a warm host converts without
// allocating.

#include <deque>
#include <string>
#include <vector>

#include "vexa_script/host/raw_value.hpp"
#include "vexa_script/host/value.hpp"

namespace vexa_script {

struct Outgoing {
  // Deques keep element addresses stable while later values are appended.
  std::deque<std::string> texts;
  std::deque<std::vector<RawValue>> lists;

  // Lists are one level deep: a list inside a list becomes nil.
  RawValue raw(const Value& value);
  void clear();

  std::string& next_text();
  std::vector<RawValue>& next_list();

 private:
  std::size_t texts_used_ = 0;
  std::size_t lists_used_ = 0;
};

}  // namespace vexa_script
