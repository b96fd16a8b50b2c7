// The key table: every binding the program has, and the key names a game
// file may give its actions.

#include "vexa_client/input/key_table.hpp"

#include <gtest/gtest.h>

#include "vexa_client/input/input.hpp"

namespace vexa_client::input {
namespace {

using enum KeyCode;

TEST(KeyTable, KeysPressedDuringPlay) {
  struct Row {
    KeyCode key;
    GameKey meaning;
  };
  const Row rows[] = {
      {KeyF, {GameCommand::use}},
      {KeyG, {GameCommand::drop_item}},
      {Digit1, {GameCommand::select_slot, 0}},
      {Digit8, {GameCommand::select_slot, 7}},
      {Tab, {GameCommand::toggle_controls}},
      {Escape, {GameCommand::release_mouse}},
      // Neighbours of the bound keys mean nothing by themselves.
      {Digit0, {}},
      {Digit9, {}},
      {KeyE, {}},
      {KeyT, {}},
      {F1, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(game_key(row.key), row.meaning) << key_name(row.key);
}

TEST(KeyTable, DebugKeysAreTAndF1ToF3) {
  EXPECT_EQ(debug_key(KeyT), DebugCommand::next_time_of_day);
  EXPECT_EQ(debug_key(F1), DebugCommand::next_debug_view);
  EXPECT_EQ(debug_key(F2), DebugCommand::toggle_taa);
  EXPECT_EQ(debug_key(F3), DebugCommand::toggle_ssr);
  for (const KeyCode other : {F4, KeyF, Escape, Digit1})
    EXPECT_EQ(debug_key(other), DebugCommand::none) << key_name(other);
}

// Both turning keys of each side turn the camera that way (input_test.cpp
// covers walking, jumping and going down).
TEST(KeyTable, QAndLeftArrowTurnLeftEAndRightArrowRight) {
  for (const KeyCode key : {KeyQ, ArrowLeft, KeyE, ArrowRight}) {
    Input input;
    input.key(key, true);
    input.sample(0.5F);
    const float expected = (key == KeyQ || key == ArrowLeft ? -1.1F : 1.1F);
    EXPECT_FLOAT_EQ(input.yaw, default_yaw + expected) << key_name(key);
  }
}

TEST(ActionKeys, OnlyLetterAndDigitKeyNames) {
  EXPECT_EQ(action_key("KeyE"), KeyE);
  EXPECT_EQ(action_key("Digit0"), Digit0);
  for (const char* name : {"keye", "Key1", "KeyEE", "Digit", "DigitA", "Space", "F1", "Digit10", ""})
    EXPECT_EQ(action_key(name), std::nullopt) << name;
}

}  // namespace
}  // namespace vexa_client::input
