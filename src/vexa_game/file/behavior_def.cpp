/*
 * Reads one behaviour from the game file in two stages: buffer_tagged first buffers the whole
 * value and finds its "type" tag, then a reader chosen by the tag's index fills the matching
 * variant from that buffer. Each variant with keys lists them in a BufferedRecordInfo
 * specialisation, and read_buffered_fields matches file keys to members while passing over the
 * tag. Detector and KillZone have no keys and use a separate reader that only checks the array
 * form's length. The reader table must keep the order of behavior_type_names and of the variant's
 * alternatives, because one tag index selects both.
 */
#include "vexa_game/file/behavior_def.hpp"

#include "vexa_game/file/buffered_value.hpp"

namespace vexa_game::file {

using B = BehaviorDef;

template <>
struct BufferedRecordInfo<B::MovingPlatform> {
  // Prefix and name together make the record's description in length errors, such as "struct
  // variant BehaviorDef::MovingPlatform".
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::MovingPlatform";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::MovingPlatform::to>("to", Presence::required),
      buffered_field<&B::MovingPlatform::period>("period", Presence::required),
  });
};
template <>
struct BufferedRecordInfo<B::Collectible> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Collectible";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Collectible::score>("score"),
      buffered_field<&B::Collectible::score_to>("score_to"),
  });
};
template <>
struct BufferedRecordInfo<B::PressurePlate> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::PressurePlate";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::PressurePlate::players_required>("players_required"),
      buffered_field<&B::PressurePlate::activates>("activates", Presence::required),
  });
};
template <>
struct BufferedRecordInfo<B::Door> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Door";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Door::open_offset>("open_offset", Presence::required),
      buffered_field<&B::Door::duration>("duration", Presence::required),
  });
};
template <>
struct BufferedRecordInfo<B::Button> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Button";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Button::prompt>("prompt", Presence::required),
      buffered_field<&B::Button::radius>("radius"),
      buffered_field<&B::Button::activates>("activates"),
      buffered_field<&B::Button::hold>("hold"),
  });
};
template <>
struct BufferedRecordInfo<B::Item> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Item";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Item::kind>("kind", Presence::required),
      buffered_field<&B::Item::count>("count"),
      buffered_field<&B::Item::pickup>("pickup"),
      buffered_field<&B::Item::needs>("needs"),
      buffered_field<&B::Item::usable>("usable"),
      buffered_field<&B::Item::hold>("hold"),
  });
};
template <>
struct BufferedRecordInfo<B::Vehicle> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Vehicle";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Vehicle::kind>("kind", Presence::required),
      buffered_field<&B::Vehicle::speed>("speed"),
      buffered_field<&B::Vehicle::accel>("accel"),
      buffered_field<&B::Vehicle::turn>("turn"),
      buffered_field<&B::Vehicle::climb>("climb"),
      buffered_field<&B::Vehicle::eye_height>("eye_height"),
      buffered_field<&B::Vehicle::seats>("seats", Presence::required),
  });
};
template <>
struct BufferedRecordInfo<B::JumpPad> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::JumpPad";
  static constexpr auto fields = std::to_array({buffered_field<&B::JumpPad::speed>("speed", Presence::required)});
};
template <>
struct BufferedRecordInfo<B::Launcher> {
  static constexpr std::string_view prefix = "struct variant ";
  static constexpr std::string_view name = "BehaviorDef::Launcher";
  static constexpr auto fields = std::to_array({
      buffered_field<&B::Launcher::arena>("arena", Presence::required),
      buffered_field<&B::Launcher::min>("min"),
      buffered_field<&B::Launcher::max>("max"),
      buffered_field<&B::Launcher::start>("start", Presence::required),
      buffered_field<&B::Launcher::countdown>("countdown"),
  });
};

namespace {

using VariantReader = bool (*)(const BufferedValue&, BufferedIndex container, BufferedIndex tag_member, BehaviorDef&,
                               std::string& error);

// The variant starts default-initialised, so keys the file leaves out keep the member defaults,
// and `out` is assigned only after every field reads, leaving it untouched on failure.
template <class Variant>
bool read_record_variant(const BufferedValue& value, BufferedIndex container, BufferedIndex tag_member,
                         BehaviorDef& out, std::string& error) {
  Variant variant;
  if (!read_buffered_fields(value, container, tag_member, variant, error)) return false;
  out.value = std::move(variant);
  return true;
}

// A variant without keys ignores the other keys of an object, but an array form
// may hold nothing after its tag.
template <class Variant>
bool read_unit_variant(const BufferedValue& value, BufferedIndex container, BufferedIndex, BehaviorDef& out,
                       std::string& error) {
  const BufferedNode& node = value.node(container);
  // In the array form element 0 is the tag, so any further element is too many: ["detector", 5]
  // has count 2 and reports length 1 where 0 elements were expected.
  if (node.kind == BufferedNode::Kind::array && node.count > 1) {
    error = invalid_length_message(node.count - 1, elements_in_sequence(0));
    return false;
  }
  out.value = Variant{};
  return true;
}

// Indexed like behavior_type_names.
constexpr std::array<VariantReader, 11> variant_readers{
    &read_record_variant<B::MovingPlatform>, &read_record_variant<B::Collectible>,
    &read_record_variant<B::PressurePlate>,  &read_record_variant<B::Door>,
    &read_record_variant<B::Button>,         &read_record_variant<B::Item>,
    &read_unit_variant<B::Detector>,         &read_record_variant<B::Vehicle>,
    &read_unit_variant<B::KillZone>,         &read_record_variant<B::JumpPad>,
    &read_record_variant<B::Launcher>,
};

}  // namespace

bool read_value(JsonReader& reader, BehaviorDef& out) {
  BufferedValue& buffered = reader.tagged_buffer();
  std::size_t tag = 0;
  BufferedIndex container = 0;
  BufferedIndex tag_member = 0;
  // Pairs the accepted tag names with the enum's description used in stage 1 error messages.
  const TaggedText tagged{behavior_type_names, "internally tagged enum BehaviorDef"};
  // On success tag holds the index of the matched name, container the buffered object or array,
  // and tag_member the node holding the tag; a stage 1 failure is returned as the reader already
  // recorded it.
  if (!buffer_tagged(reader, tagged, buffered, tag, container, tag_member)) return false;
  // Stage 2 failures carry the path of the behaviour and are placed where the
  // enclosing list stops.
  std::string error;
  // The tag index comes from matching behavior_type_names, which has as many entries as
  // variant_readers.
  if (!variant_readers[tag](buffered, container, tag_member, out, error)) return reader.fail_unplaced(std::move(error));
  return true;
}

}  // namespace vexa_game::file
