#pragma once
// A character's full look (rig, scale, face, worn items) with the bounds every
// look must meet before it is shown or applied. Field orders are wire orders.

#include <optional>
#include <string_view>
#include <vector>

#include "vexa_core/character/names.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_core::character {

// An item worn at a socket.
struct Attachment {
  Socket socket = Socket::HeadTop;
  world::Primitive primitive;
  Vec3 size{0.1F, 0.1F, 0.1F};  // metres
  Vec3 offset;                  // from the socket, metres

  friend bool operator==(const Attachment&, const Attachment&) = default;
};

inline constexpr std::size_t max_look_parts = 24;
inline constexpr std::size_t max_attachments = 4;

// The default look is scale 1, the humanoid rig, a neutral face, nothing worn.
struct CharacterLook {
  float scale = 1.0F;
  Rig rig = Rig::humanoid();
  Face face = Face::Neutral;
  std::vector<Attachment> attachments;

  // The first part of the rig with exactly that name, or nothing.
  const RigPart* part(std::string_view name) const;

  // The part's own colour, or the team colour times the part's shade.
  static Rgb color_of(const RigPart& part, Rgb team_color);

  // Looks come from game files, scripts and servers and feed the renderer:
  // every size, scale, colour and offset must be finite and within bounds.
  bool is_sane() const;

  friend bool operator==(const CharacterLook&, const CharacterLook&) = default;
};

}  // namespace vexa_core::character
