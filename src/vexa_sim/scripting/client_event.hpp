#pragma once
// What crosses between the client scripts and the client game view: the events
// queued for the scripts' next update, and the effects the scripts ask for.
// It lives beside the server's commands, which send effects to clients, so
// that the script layer never reaches into the client scripts' folder; the
// names stay in vexa_sim::client_scripts, where their users look for them.

#include <optional>
#include <string>
#include <variant>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/scalar.hpp"

namespace vexa_sim::client_scripts {

// An effect event a server script sent to this player.
struct Effect {
  std::string name;
  std::optional<vexa_core::world::Scalar> value;
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct ClientEvent {
  // An on-screen button of the client scripts was pressed.
  struct Button {
    std::string id;
    friend bool operator==(const Button&, const Button&) = default;
  };
  using Effect = client_scripts::Effect;
  // The player clicked into the world, on an object or not.
  struct Click {
    std::optional<std::string> object;
    vexa_core::Vec3 point;
    friend bool operator==(const Click&, const Click&) = default;
  };

  std::variant<Button, Effect, Click> value;
  friend bool operator==(const ClientEvent&, const ClientEvent&) = default;
};

struct CameraMode {
  struct Third {
    float distance = 9;  // 3 to 20
    friend bool operator==(const Third&, const Third&) = default;
  };
  struct Top {
    float height = 16;  // 6 to 40
    friend bool operator==(const Top&, const Top&) = default;
  };
  struct Fixed {
    vexa_core::Vec3 point;  // finite, each coordinate within 10 km
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };

  std::variant<Third, Top, Fixed> value;
  friend bool operator==(const CameraMode&, const CameraMode&) = default;
};

struct ClientEffect {
  // One of the built-in sounds: click, pickup, hit, success, fail, tick.
  struct Sound {
    std::string name;
    friend bool operator==(const Sound&, const Sound&) = default;
  };
  struct Flash {
    std::string object;  // as the script named it
    vexa_core::Vec3 color;  // linear RGB
    friend bool operator==(const Flash&, const Flash&) = default;
  };
  struct Shake {
    float strength = 0.5F;  // 0 to 1
    friend bool operator==(const Shake&, const Shake&) = default;
  };
  struct Highlight {
    std::string object;
    bool on = true;
    friend bool operator==(const Highlight&, const Highlight&) = default;
  };
  struct Camera {
    CameraMode mode;
    friend bool operator==(const Camera&, const Camera&) = default;
  };
  // The mouse scheme: a free cursor, or the captured mouse of action play.
  struct Controls {
    bool cursor = false;
    friend bool operator==(const Controls&, const Controls&) = default;
  };

  std::variant<Sound, Flash, Shake, Highlight, Camera, Controls> value;
  friend bool operator==(const ClientEffect&, const ClientEffect&) = default;
};

}  // namespace vexa_sim::client_scripts
