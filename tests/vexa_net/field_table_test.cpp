// Ties every field table to its struct. The codec refuses at compile time a
// table that lists fewer members than the struct has; this test walks every
// record reachable from the two message types and checks that each table
// lists the members in the order the struct declares them, so that the wire
// order is the order a reader of the struct sees.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_net/wire/codec.hpp"
#include "vexa_net/wire/message_records.hpp"

namespace vexa_net::wire {
namespace {

struct TableReport {
  std::set<std::string> records;  // every record visited, by type name
  std::vector<std::string> out_of_order;
};

template <class T>
void walk(TableReport& report);

template <class T>
bool fields_in_declaration_order() {
  if constexpr (field_count<T>() < 2) {
    return true;
  } else {
    const T record{};
    const auto* base = reinterpret_cast<const unsigned char*>(&record);
    std::vector<std::ptrdiff_t> offsets;
    std::apply(
        [&](auto... member) {
          (offsets.push_back(reinterpret_cast<const unsigned char*>(&(record.*member)) - base), ...);
        },
        Record<T>::fields);
    for (std::size_t index = 1; index < offsets.size(); ++index) {
      if (offsets[index] <= offsets[index - 1]) return false;
    }
    return true;
  }
}

template <class T>
void walk(TableReport& report) {
  if constexpr (detail::is_instance_of<T, std::vector> || detail::is_instance_of<T, std::optional>) {
    walk<typename T::value_type>(report);
  } else if constexpr (detail::is_std_array<T>) {
    walk<typename T::value_type>(report);
  } else if constexpr (detail::Map<T>) {
    walk<typename T::key_type>(report);
    walk<typename T::mapped_type>(report);
  } else if constexpr (detail::is_instance_of<T, std::pair> || detail::is_instance_of<T, std::tuple>) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (walk<std::tuple_element_t<I, T>>(report), ...); }
    (std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (detail::is_instance_of<T, std::variant>) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (walk<std::variant_alternative_t<I, T>>(report), ...); }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (WireRecord<T>) {
    if (!report.records.insert(typeid(T).name()).second) return;
    if (!fields_in_declaration_order<T>()) report.out_of_order.push_back(typeid(T).name());
    std::apply([&](auto... member) { (walk<std::remove_cvref_t<decltype(std::declval<T&>().*member)>>(report), ...); },
               Record<T>::fields);
  }
}

TEST(FieldTables, ListMembersInDeclarationOrder) {
  TableReport report;
  walk<ClientMsg>(report);
  walk<ServerMsg>(report);
  // The messages reach every one of the 69 tables declared in
  // world_records.hpp (39) and message_records.hpp (30), so each was checked.
  EXPECT_EQ(report.records.size(), 69U);
  EXPECT_TRUE(report.out_of_order.empty()) << "first out of order: " << report.out_of_order.front();
}

// The member-count check the codec makes, on structs of its own.
struct TwoFields {
  int first = 0;
  std::string second;
};
struct WithVariantAndMap {
  std::variant<int, std::string> choice;
  std::map<std::string, std::string> names;
  std::optional<float> maybe;
};
struct Empty {};

TEST(FieldTables, AggregateArityCountsMembers) {
  static_assert(aggregate_arity<TwoFields>() == 2);
  static_assert(aggregate_arity<WithVariantAndMap>() == 3);
  static_assert(aggregate_arity<Empty>() == 0);
  static_assert(aggregate_arity<vexa_core::character::CharacterLook>() == 4);
  static_assert(aggregate_arity<PlayerState>() == 29);
  SUCCEED();
}

}  // namespace
}  // namespace vexa_net::wire
