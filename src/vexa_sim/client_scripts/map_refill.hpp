#pragma once
// Refilling a map in place at every run: an entry whose key is put again keeps
// its node and the storage of its key and value, and only the entries not put
// since the last sweep are erased. A world that stays the same is refilled
// without allocating.

#include <algorithm>
#include <map>
#include <vector>

namespace vexa_sim::client_scripts {

// The entries put since the last sweep; kept between runs for its storage.
using RefillMarks = std::vector<const void*>;

// The entry of `key`, added with a default value when missing. A later put of
// the same key answers the same entry.
template <class Map>
typename Map::mapped_type& refill_put(Map& map, const typename Map::key_type& key, RefillMarks& marks) {
  auto entry = map.find(key);
  if (entry == map.end()) entry = map.emplace(key, typename Map::mapped_type{}).first;
  marks.push_back(&*entry);
  return entry->second;
}

// Erases every entry not put since the last sweep.
template <class Map>
void refill_sweep(Map& map, RefillMarks& marks) {
  std::sort(marks.begin(), marks.end());
  std::erase_if(map, [&](const auto& entry) {
    return !std::binary_search(marks.begin(), marks.end(), static_cast<const void*>(&entry));
  });
  marks.clear();
}

}  // namespace vexa_sim::client_scripts
