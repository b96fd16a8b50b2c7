/*
 * Converts host Values into the shim's RawValue records, keeping each copied string and each list
 * of items in the Outgoing deques so that the record's pointers stay valid. raw starts a recursion
 * that is one level deep. next_text and next_list hand out the next reused slot. clear rewinds
 * both counters, so later conversions overwrite earlier ones, and records made before a clear must
 * not be read after it.
 */
#include "vexa_script/host/outgoing.hpp"

#include <type_traits>

namespace vexa_script {
namespace {

// A Nil, or a List met with allow_list false, leaves raw as the zero-initialized {} record.
RawValue convert(Outgoing& storage, const Value& value, bool allow_list) {
  RawValue raw{};
  std::visit(
      [&](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, double>) {
          raw.type = VEXA_VALUE_NUMBER;
          raw.number = content;
        } else if constexpr (std::is_same_v<T, bool>) {
          raw.type = VEXA_VALUE_BOOLEAN;
          raw.number = content ? 1.0 : 0.0;
        } else if constexpr (std::is_same_v<T, std::string>) {
          // The record points into the copy, not into content, because the deque slot lives until
          // the next clear whatever the caller does with its Value.
          std::string& copy = storage.next_text();
          copy = content;
          raw.type = VEXA_VALUE_STRING;
          raw.text = copy.data();
          raw.length = copy.size();
        } else if constexpr (std::is_same_v<T, Vector>) {
          raw.type = VEXA_VALUE_VECTOR;
          raw.number = content.x;
          raw.y = content.y;
          raw.z = content.z;
        } else if constexpr (std::is_same_v<T, List>) {
          if (!allow_list) return;
          // Items are no lists, so nothing else takes a list while this one fills.
          std::vector<RawValue>& kept = storage.next_list();
          for (const Value& item : content) kept.push_back(convert(storage, item, false));
          raw.type = VEXA_VALUE_LIST;
          raw.items = kept.data();
          raw.count = kept.size();
        }
      },
      value.data);
  return raw;
}

}  // namespace

RawValue Outgoing::raw(const Value& value) { return convert(*this, value, true); }

void Outgoing::clear() {
  texts_used_ = 0;
  lists_used_ = 0;
}

std::string& Outgoing::next_text() {
  // A slot is added only when every existing slot is taken; otherwise a string left from before
  // the last clear is handed out, with its capacity, to be overwritten.
  if (texts_used_ == texts.size()) texts.emplace_back();
  return texts[texts_used_++];
}

std::vector<RawValue>& Outgoing::next_list() {
  if (lists_used_ == lists.size()) lists.emplace_back();
  std::vector<RawValue>& list = lists[lists_used_++];
  // A reused slot still holds items from before the last clear; clear() empties it but keeps its
  // capacity.
  list.clear();
  return list;
}

}  // namespace vexa_script
