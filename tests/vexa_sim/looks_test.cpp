/*
 * Tests changes to a player's body, scale, look variant, attachments, parts, pose, face,
 * visibility and colour, and the moving of mirrored objects. looks_game extends the character
 * fixture's game with three bodies (two of them rigged), three wearable templates, a pose and two
 * look variants, one of them scaled out of range. Dresser builds a world with one grounded, moving
 * player, then clears events and look_changed so each test sees only what its own calls queue. The
 * tests check refusal texts, the order in which inputs are checked, and which calls add to
 * look_changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character_fixture.hpp"

// Cases name only the traits or input they set; GCC 12 still reports the
// defaulted rest as missing initializers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace vexa_sim {
namespace {

using namespace testing;
using vexa_core::body::BodyKind;
using vexa_core::body::BodyParams;
using vexa_core::body::Collider;
using vexa_core::character::CharacterLook;
using vexa_core::character::Rig;
using vexa_core::character::Socket;
using vexa_core::world::CharacterState;
namespace events = game::events;

// Builds body parameters of the given kind and collider, with every other field at its default.
BodyParams body_of(BodyKind kind, Collider collider) {
  BodyParams params;
  params.kind = kind;
  params.collider = collider;
  return params;
}

// A wearable template: an unnamed 0.3 × 0.2 × 0.3 object whose material glows by the given amount.
// "фонарь" (2) and "светляк" (1) count as glowing, "шляпа" (0) does not, as the attachment test
// relies on.
ObjectSpec worn(float emissive) {
  ObjectSpec spec = object("", 0, {}, {0.3F, 0.2F, 0.3F});
  spec.primitive.material.emissive = emissive;
  return spec;
}

vexa_game::validate::Game looks_game() {
  auto game = character_game();
  game.bodies.emplace("конь", vexa_game::validate::BodySpec{body_of(BodyKind::Mount, Collider::capsule(0.6F, 0.5F)),
                                                            Rig::builtin("horse")});
  game.bodies.emplace("машинка", vexa_game::validate::BodySpec{body_of(BodyKind::Car, Collider::box({1, 0.5F, 2})),
                                                               Rig::builtin("car")});
  // "ящик" has no rig, so switching to it brings back the player's own rig.
  game.bodies.emplace("ящик", vexa_game::validate::BodySpec{body_of(BodyKind::Walker, Collider::box({0.5F, 1.2F, 0.5F})),
                                                            std::nullopt});
  game.templates.emplace("шляпа", worn(0));
  game.templates.emplace("фонарь", worn(2));
  game.templates.emplace("светляк", worn(1));
  game.poses.emplace("поклон", vexa_core::character::JointPose{});
  CharacterLook giant;
  giant.scale = 2.5F;
  game.looks.variants.emplace("великан", giant);
  CharacterLook broken;
  // Scale 10 lies past the 0.5 to 3 range, so this variant is refused as out of limits.
  broken.scale = 10;
  game.looks.variants.emplace("сломанный", broken);
  return game;
}

// A world with one player, "модник", at (0, 0.92, 10), built from the given game; authoritative by
// default.
struct Dresser {
  Simulation simulation;
  PlayerId player{0};

  // The state is grounded with a downward vertical speed and a planar velocity, so set_body can be
  // seen zeroing both.
  explicit Dresser(const vexa_game::validate::Game& game, bool authoritative = true)
      : simulation(Simulation::from_game(game, 1, authoritative)) {
    simulation.add_player(player, "модник");
    CharacterState state;
    state.position = {0, 0.92F, 10};
    state.grounded = true;
    state.vertical_speed = -1;
    state.velocity = {2, 3};
    simulation.set_player_state(player, state);
    // Both queues are cleared after setup, so the counts in the tests start at zero.
    simulation.runtime.events.clear();
    simulation.runtime.look_changed.clear();
  }
  const game::PlayerInfo& info() const { return *simulation.player_info(player); }
  CharacterState state() const { return simulation.player_state(player)->second; }
  // Reads the physics body of the player's character entity; get's result is dereferenced
  // unchecked, so the player must have a character.
  vexa_physics::Body body() const {
    return simulation.world.entities.get<Character>(simulation.players.at(player).character)->body;
  }
};

TEST(SetBody, LiftsATallerColliderAndStopsTheCharacter) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  // Scale 2 multiplies every collider size by two.
  simulation.set_traits(dresser.player, vexa_physics::Traits{.scale = 2});
  // Box half height 1.2 against the walker's 0.9, at scale 2: up 0.6.
  const BodyParams tall = body_of(BodyKind::Walker, Collider::box({0.5F, 1.2F, 0.5F}));
  ASSERT_TRUE(simulation.set_body(dresser.player, tall));
  // The lift is the growth of the half height times the scale, (1.2 − 0.9) × 2 = 0.6, which keeps
  // the bottom where it was.
  EXPECT_NEAR(dresser.state().position.y, 0.92F + 0.6F, 1e-5F);
  EXPECT_EQ(dresser.state().vertical_speed, 0.0F);
  EXPECT_EQ(dresser.state().velocity, (vexa_core::Vec2{0, 0}));
  // Each half size of the collider times scale 2 gives 1, 2.4 and 1.
  EXPECT_EQ(simulation.physics.shape(dresser.body()), vexa_physics::Shape::box({1, 2.4F, 1}));
  // A smaller one stays where it is.
  ASSERT_TRUE(simulation.set_body(dresser.player, body_of(BodyKind::Walker, Collider::capsule(0.3F, 0.3F))));
  // A shorter collider leaves y at 1.52: the body is never lowered.
  EXPECT_NEAR(dresser.state().position.y, 1.52F, 1e-5F);
  // set_body with raw parameters queues neither a look change nor an event.
  EXPECT_TRUE(simulation.runtime.look_changed.empty());
  EXPECT_TRUE(simulation.runtime.events.empty());
}

TEST(SetBody, RefusesInItsOrderAndChangesNothing) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  BodyParams fast;
  fast.speed = 61;
  // The limits are checked first: speed 61 is refused even for player 5, who does not exist.
  EXPECT_EQ(simulation.set_body(PlayerId{5}, fast).error(), "параметры тела вне пределов");
  // With valid parameters the missing player is reported next.
  EXPECT_EQ(simulation.set_body(PlayerId{5}, BodyParams{}).error(), "такого игрока нет");
  // Sitting in the fixture's car gives the player the driving body, and both set_body and
  // set_body_named are then refused.
  ASSERT_TRUE(simulation.enter(dresser.player, id_of(simulation, "машина"), std::nullopt));
  const BodyParams driving = dresser.info().body;
  EXPECT_EQ(simulation.set_body(dresser.player, BodyParams{}).error(), "игрок за рулём: тело сменится после выхода");
  EXPECT_EQ(simulation.set_body_named(dresser.player, "walker").error(), "игрок за рулём: тело сменится после выхода");
  EXPECT_EQ(dresser.info().body, driving);
  // A name missing from bodies is refused, and body_name stays "walker".
  EXPECT_EQ(simulation.set_body_named(dresser.player, "кентавр").error(), "тела \"кентавр\" нет в разделе bodies");
  EXPECT_EQ(dresser.info().body_name, "walker");
}

TEST(SetBodyNamed, RiggedBodiesLendTheirRigAndTheNextPlainBodyGivesTheOwnRigBack) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  // The player's own rig is read before any change, to compare with later.
  const Rig own = dresser.info().look.rig;
  ASSERT_TRUE(simulation.set_body_named(dresser.player, "конь"));
  EXPECT_EQ(dresser.info().look.rig, Rig::builtin("horse"));
  EXPECT_EQ(dresser.info().body.kind, BodyKind::Mount);
  ASSERT_TRUE(simulation.set_body_named(dresser.player, "машинка"));
  EXPECT_EQ(dresser.info().look.rig, Rig::builtin("car"));
  // While a rigged body lends its rig, own_rig holds the player's original rig, kept across a
  // change from one rigged body to another.
  EXPECT_EQ(dresser.info().own_rig, own);
  // A plain body of the game does the same as "walker".
  ASSERT_TRUE(simulation.set_body_named(dresser.player, "ящик"));
  EXPECT_EQ(dresser.info().look.rig, own);
  // own_rig is emptied once the own rig is back.
  EXPECT_FALSE(dresser.info().own_rig);
  EXPECT_EQ(dresser.info().body_name, "ящик");
  ASSERT_TRUE(simulation.set_body_named(dresser.player, "walker"));
  EXPECT_EQ(dresser.info().look.rig, own);
  EXPECT_EQ(simulation.runtime.look_changed.size(), 3U);  // the walker changed no look
  std::vector<std::string> named;
  for (const auto& event : events_of<events::Body>(simulation)) named.push_back(event.body);
  // Each successful named switch queues a Body event with the body's name, "walker" included.
  EXPECT_EQ(named, (std::vector<std::string>{"конь", "машинка", "ящик", "walker"}));

  // A mirror changes the body but queues nothing; a world without a game knows "walker".
  Dresser mirror(game, false);
  // The mirror world is built with authoritative false.
  ASSERT_TRUE(mirror.simulation.set_body_named(mirror.player, "walker"));
  EXPECT_TRUE(mirror.simulation.runtime.events.empty());
  Simulation bare = Simulation::empty();
  bare.add_player(PlayerId{1}, "a");
  // A world with no game still knows the built-in "walker", but refuses the game's names.
  EXPECT_TRUE(bare.set_body_named(PlayerId{1}, "walker"));
  EXPECT_EQ(bare.set_body_named(PlayerId{1}, "конь").error(), "тела \"конь\" нет в разделе bodies");
}

TEST(SetScale, GrowsWithTheFeetOnTheGroundAndNeverLowers) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  // Growing from 1 to 3 lifts the centre by the 0.9 half height times the growth of 2, 1.8, so the
  // feet stay on the ground.
  ASSERT_TRUE(simulation.set_scale(dresser.player, 3));
  EXPECT_NEAR(dresser.state().position.y, 0.92F + 1.8F, 1e-5F);
  EXPECT_EQ(dresser.info().look.scale, 3.0F);
  EXPECT_EQ(dresser.info().traits.scale, 3.0F);
  // The collider radius is scaled as well, here to 1.2 at scale 3.
  EXPECT_FLOAT_EQ(simulation.physics.shape(dresser.body())->radius, 1.2F);
  ASSERT_TRUE(simulation.set_scale(dresser.player, 0.5F));
  // Shrinking to 0.5 keeps y at 2.72, the height it had at scale 3.
  EXPECT_NEAR(dresser.state().position.y, 2.72F, 1e-5F);
  EXPECT_EQ(simulation.runtime.look_changed.size(), 2U);
  // Values just outside 0.5 to 3, NaN and infinity are all refused with the same text.
  for (const float wrong : {3.01F, 0.49F, NAN, INFINITY}) {
    EXPECT_EQ(simulation.set_scale(dresser.player, wrong).error(), "масштаб от 0.5 до 3") << wrong;
  }
  EXPECT_EQ(simulation.set_scale(PlayerId{5}, 1).error(), "такого игрока нет");
  // The refused calls leave the last accepted scale, 0.5.
  EXPECT_EQ(dresser.info().traits.scale, 0.5F);
}

TEST(Looks, VariantsAndWholeLooksAreCheckedBeforeThePlayer) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  // The variant's own limits are checked before the player: scale 10 fails even for missing player
  // 5.
  EXPECT_EQ(simulation.set_look_variant(PlayerId{5}, "сломанный").error(), "облик вне пределов");
  EXPECT_EQ(simulation.set_look_variant(PlayerId{5}, "великан").error(), "такого игрока нет");
  // Variant names match exactly, case included.
  EXPECT_EQ(simulation.set_look_variant(dresser.player, "Великан").error(), "варианта облика \"Великан\" нет в файле игры");
  ASSERT_TRUE(simulation.set_look_variant(dresser.player, "великан"));
  EXPECT_EQ(dresser.info().look.scale, 2.5F);
  EXPECT_EQ(dresser.info().traits.scale, 2.5F);
  // From scale 1 to 2.5 the centre rises by the growth of 1.5 times the 0.9 half height.
  EXPECT_NEAR(dresser.state().position.y, 0.92F + 1.5F * 0.9F, 1e-5F);
  EXPECT_EQ(simulation.runtime.look_changed, std::vector<PlayerId>{dresser.player});
}

TEST(Attachments, OnePerSocketAtMostFourAndOneGlowing) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  const auto worn_count = [&] { return dresser.info().look.attachments.size(); };
  ASSERT_TRUE(simulation.attach(dresser.player, Socket::HeadTop, "шляпа", {0, 0.1F, 0}));
  // A second item on the same socket replaces the first, taking its template and offset.
  ASSERT_TRUE(simulation.attach(dresser.player, Socket::HeadTop, "фонарь", {0, 0.2F, 0}));
  ASSERT_EQ(worn_count(), 1U);
  EXPECT_EQ(dresser.info().look.attachments[0].primitive.material.emissive, 2.0F);
  EXPECT_EQ(dresser.info().look.attachments[0].size, (Vec3{0.3F, 0.2F, 0.3F}));
  EXPECT_EQ(dresser.info().look.attachments[0].offset, (Vec3{0, 0.2F, 0}));

  const char* long_text = "насадок больше четырёх, светящихся больше одной или смещение дальше двух метров";
  // "фонарь" already glows, so a second glowing item is refused.
  EXPECT_EQ(simulation.attach(dresser.player, Socket::Face, "светляк", {}).error(), long_text);
  // An offset of 2.5 m is past the 2 m limit.
  EXPECT_EQ(simulation.attach(dresser.player, Socket::Face, "шляпа", {0, 2.5F, 0}).error(), long_text);
  // Three more sockets bring the count to the limit of four.
  for (const Socket socket : {Socket::Face, Socket::Back, Socket::HandL}) {
    ASSERT_TRUE(simulation.attach(dresser.player, socket, "шляпа", {}));
  }
  // A fifth item on a free socket is refused.
  EXPECT_EQ(simulation.attach(dresser.player, Socket::HandR, "шляпа", {}).error(), long_text);
  EXPECT_EQ(worn_count(), 4U);
  // Unknown templates are refused by name.
  EXPECT_EQ(simulation.attach(dresser.player, Socket::HandR, "корона", {}).error(), "шаблона \"корона\" нет");
  EXPECT_EQ(simulation.attach(PlayerId{5}, Socket::HandR, "шляпа", {}).error(), "такого игрока нет");
  // Five look changes so far, from the two head-top attaches and the three socket attaches;
  // refused calls add none.
  EXPECT_EQ(simulation.runtime.look_changed.size(), 5U);

  simulation.detach(dresser.player, Socket::Back);
  EXPECT_EQ(worn_count(), 3U);
  // Before the detach the order was HeadTop, Face, Back, HandL; removing Back leaves Face at index
  // 1.
  EXPECT_EQ(dresser.info().look.attachments[1].socket, Socket::Face);  // the others keep their order
  // nullopt detaches every item at once.
  simulation.detach(dresser.player, std::nullopt);
  simulation.detach(dresser.player, std::nullopt);  // nothing left, still reported as changed
  EXPECT_EQ(worn_count(), 0U);
  // 5 + 1 + 2 = 8: each detach counts as a change, the one with nothing left included.
  EXPECT_EQ(simulation.runtime.look_changed.size(), 8U);
}

TEST(SetPart, ChangesOnePartWholeOrNotAtAll) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  const auto head = [&] { return *dresser.info().look.part("head"); };
  // The fixture's head starts with a fixed colour.
  ASSERT_TRUE(head().color);
  // After TeamColour the part has no fixed colour and its shade reads 1.0.
  ASSERT_TRUE(simulation.set_part(dresser.player, "head", Vec3{0.5F, 0.5F, 0.5F}, TeamColour{},
                                  vexa_core::world::Shape::Sphere));
  EXPECT_FALSE(head().color);
  EXPECT_EQ(head().shade, 1.0F);
  EXPECT_EQ(head().size, (Vec3{0.5F, 0.5F, 0.5F}));
  EXPECT_EQ(head().shape, vexa_core::world::Shape::Sphere);
  // nullopt for size and shape keeps them; only the colour changes.
  ASSERT_TRUE(simulation.set_part(dresser.player, "head", std::nullopt, vexa_core::Rgb{1, 0, 0}, std::nullopt));
  EXPECT_EQ(head().color, (vexa_core::Rgb{1, 0, 0}));
  EXPECT_EQ(head().size, (Vec3{0.5F, 0.5F, 0.5F}));

  const CharacterLook before = dresser.info().look;
  // Part names match exactly, case included.
  EXPECT_EQ(simulation.set_part(dresser.player, "Head", std::nullopt, KeepColour{}, std::nullopt).error(),
            "части \"Head\" в сборке нет");
  EXPECT_EQ(simulation.set_part(dresser.player, "head", Vec3{7, 1, 1}, TeamColour{}, std::nullopt).error(),
            "размер части вне пределов");
  EXPECT_EQ(simulation.set_part(PlayerId{5}, "nope", std::nullopt, KeepColour{}, std::nullopt).error(),
            "такого игрока нет");
  // Each kind of refusal leaves the look exactly as before and adds no look change.
  EXPECT_EQ(dresser.info().look, before);
  EXPECT_EQ(simulation.runtime.look_changed.size(), 2U);
}

TEST(SetPose, LastsWholeTicksAndUnknownNamesAreRefusedEvenToTakeAPoseOff) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  simulation.tick = 100;
  ASSERT_TRUE(simulation.set_pose(dresser.player, "wave", 1.5F));
  // 1.5 s at 60 ticks a second is 90 ticks, so the pose runs from tick 100 until 190.
  EXPECT_EQ(dresser.info().pose, (game::TimedPose{"wave", 100, 190}));
  simulation.tick = 189;
  EXPECT_EQ(simulation.player_pose(dresser.player), (std::pair{std::string("wave"), std::uint64_t{100}}));
  simulation.tick = 190;
  // The until tick is not part of the pose: at 190 no pose is reported.
  EXPECT_FALSE(simulation.player_pose(dresser.player));

  ASSERT_TRUE(simulation.set_pose(dresser.player, "поклон", 1e30F));
  // A duration too large for the tick counter is held at the largest uint64 value.
  EXPECT_EQ(dresser.info().pose->until, std::numeric_limits<std::uint64_t>::max());
  // A zero duration takes the pose off; NaN does the same.
  ASSERT_TRUE(simulation.set_pose(dresser.player, "поклон", 0));
  EXPECT_FALSE(dresser.info().pose);
  ASSERT_TRUE(simulation.set_pose(dresser.player, "sit", 2));
  ASSERT_TRUE(simulation.set_pose(dresser.player, "sit", NAN));
  EXPECT_FALSE(dresser.info().pose);
  // Unknown names are refused even with duration 0.
  EXPECT_EQ(simulation.set_pose(dresser.player, "Wave", 0).error(),
            "позы \"Wave\" нет ни среди встроенных, ни в файле игры");
  EXPECT_EQ(simulation.set_pose(PlayerId{5}, "wave", 1).error(), "такого игрока нет");
  EXPECT_TRUE(simulation.pose_named("поклон"));
  EXPECT_FALSE(simulation.pose_named("wave"));  // built-in poses are the client's
  // Poses queue no look change.
  EXPECT_TRUE(simulation.runtime.look_changed.empty());
}

TEST(Looks, FaceVisibilityColourAndReadings) {
  const auto game = looks_game();
  Dresser dresser(game);
  Simulation& simulation = dresser.simulation;
  ASSERT_TRUE(simulation.set_face(dresser.player, vexa_core::character::Face::Happy));
  EXPECT_EQ(simulation.player_look(dresser.player)->face, vexa_core::character::Face::Happy);
  ASSERT_TRUE(simulation.set_player_visibility(dresser.player, vexa_core::world::Visibility::Team));
  EXPECT_EQ(dresser.info().visibility, vexa_core::world::Visibility::Team);
  EXPECT_EQ(simulation.set_face(PlayerId{5}, {}).error(), "такого игрока нет");
  EXPECT_EQ(simulation.set_player_visibility(PlayerId{5}, {}).error(), "такого игрока нет");
  simulation.set_player_color(dresser.player, {0, 1, 0});
  EXPECT_EQ(simulation.player_primitive(dresser.player)->color, (vexa_core::Rgb{0, 1, 0}));
  EXPECT_FALSE(simulation.player_primitive(PlayerId{5}));
  // Face, visibility and colour together add a single entry to look_changed.
  EXPECT_EQ(simulation.runtime.look_changed.size(), 1U);
  EXPECT_EQ(simulation.rig_named("horse"), Rig::builtin("horse"));
  // Built-in rigs are known without a game.
  EXPECT_EQ(Simulation::empty().rig_named("boat"), Rig::builtin("boat"));
  // An object without a rig has none to report.
  EXPECT_FALSE(simulation.rig_of(id_of(simulation, "машина")));
}

TEST(MirrorPose, MovesAnObjectWithABodyAndIgnoresTheRest) {
  const auto game = looks_game();
  // Tick 0, not authoritative: a mirror world.
  Simulation simulation = Simulation::from_game(game, 0, false);
  const NetId lift = id_of(simulation, "лифт");
  vexa_core::world::Transform pose;
  pose.translation = {1, 2, 3};
  simulation.mirror_pose(lift, pose);
  const auto body = simulation.runtime.objects[index_of(simulation, "лифт")].body;
  EXPECT_EQ(simulation.physics.pose(*body)->translation, (Vec3{1, 2, 3}));
  // Neither call may fail; the test checks nothing after them.
  simulation.mirror_pose(NetId{777777}, pose);
  simulation.mirror_pose(id_of(simulation, "пропасть"), pose);  // a trigger has no body
}

}  // namespace
}  // namespace vexa_sim
