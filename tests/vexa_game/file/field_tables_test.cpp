// Each record's key table against its struct: a member added without its key
// (or a key without its member) changes the count and fails here at once.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "vexa_game/file/game_file.hpp"

namespace vexa_game::file {
namespace {

// Converts to any member type, so that `T{AnyMember, ...}` counts the members
// of an aggregate.
struct AnyMember {
  template <class T>
  operator T&() const&&;
  template <class T>
  operator T&&() const&&;
};

template <class T, class... Members>
constexpr std::size_t member_count() {
  if constexpr (requires { T{Members{}..., AnyMember{}}; }) {
    return member_count<T, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

template <class Record>
constexpr bool table_matches_struct() {
  return RecordInfo<Record>::fields.size() == member_count<Record>();
}

template <class Record>
constexpr bool buffered_table_matches_struct() {
  return BufferedRecordInfo<Record>::fields.size() == member_count<Record>();
}

static_assert(member_count<PlayersDef>() == 6, "the counting itself works");
static_assert(table_matches_struct<GameFile>());
static_assert(table_matches_struct<PlayersDef>());
static_assert(table_matches_struct<TeamDef>());
static_assert(table_matches_struct<SpawnDef>());
static_assert(table_matches_struct<RoundDef>());
static_assert(table_matches_struct<InputDef>());
static_assert(table_matches_struct<ScriptDef>());
static_assert(table_matches_struct<PlayerDataDef>());
static_assert(table_matches_struct<ActionDef>());
// The object's keys are its own members but for its four key groups, whose
// members stand in for them.
static_assert(RecordInfo<ObjectDef>::fields.size() == member_count<ObjectDef>() - 4 + member_count<ObjectPlacement>() +
                                                          member_count<ObjectLook>() + member_count<ObjectNaming>() +
                                                          member_count<ObjectRole>());
static_assert(table_matches_struct<CustomMaterial>());
static_assert(table_matches_struct<ArenaDef>());
static_assert(table_matches_struct<BoundsDef>());
static_assert(table_matches_struct<ArenaPlayersDef>());
static_assert(table_matches_struct<SlotDef>());
static_assert(table_matches_struct<CharacterDef>());
static_assert(table_matches_struct<VariantDef>());
static_assert(table_matches_struct<PartDef>());
static_assert(table_matches_struct<PoseDef>());
static_assert(table_matches_struct<RigDef>());
static_assert(table_matches_struct<RigPartDef>());
static_assert(table_matches_struct<TransformDef>());
static_assert(table_matches_struct<LiquidDef>());
static_assert(table_matches_struct<LiquidLookDef>());
static_assert(buffered_table_matches_struct<SeatDef>());
static_assert(buffered_table_matches_struct<StartDef::After>());
static_assert(buffered_table_matches_struct<StartDef::Every>());
static_assert(buffered_table_matches_struct<StartDef::Button>());

}  // namespace
}  // namespace vexa_game::file
