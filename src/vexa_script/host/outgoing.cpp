#include "vexa_script/host/outgoing.hpp"

#include <type_traits>

namespace vexa_script {
namespace {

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
          const std::string& copy = storage.texts.emplace_back(content);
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
          std::vector<RawValue> items;
          items.reserve(content.size());
          for (const Value& item : content) items.push_back(convert(storage, item, false));
          const std::vector<RawValue>& kept = storage.lists.emplace_back(std::move(items));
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
  texts.clear();
  lists.clear();
}

}  // namespace vexa_script
