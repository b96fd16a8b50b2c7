#pragma once
// Why a player request (seating, use, items, actions) is refused, with the
// fixed text the player and the scripts see.

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa_sim::game {

enum class Refusal : std::uint8_t {
  NoPlayer = 0,
  NoTarget,
  BadArguments,
  TooSoon,
  TooFar,
  InventoryFull,
  NothingHeld,
  NotUsable,
  MissingItem,
  NoFreeSeat,
};

inline constexpr std::array<std::string_view, 10> refusal_texts{
    "такого игрока нет",
    "такого действия или объекта нет",
    "аргументы не подходят под объявление",
    "слишком часто",
    "слишком далеко",
    "в инвентаре нет места",
    "в руках ничего нет",
    "этот предмет сам по себе не применяется",
    "нет нужного предмета",
    "свободного места нет",
};

constexpr std::string_view text_of(Refusal refusal) { return refusal_texts[static_cast<std::size_t>(refusal)]; }

}  // namespace vexa_sim::game
