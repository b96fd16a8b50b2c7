#pragma once
// The functions that answer the client scripts' API alone, all defined in
// outputs.cpp; the readings both sides share are scripting::shared. The
// manifest binds each to its name and call index.

#include "vexa_sim/client_scripts/client_api.hpp"

namespace vexa_sim::client_scripts::bindings {

Answer log(ClientApi& api, Args arguments);
Answer show(ClientApi& api, Args arguments);
Answer label(ClientApi& api, Args arguments);
Answer send(ClientApi& api, Args arguments);
Answer me(ClientApi& api, Args arguments);
Answer distance_to(ClientApi& api, Args arguments);
Answer play_sound(ClientApi& api, Args arguments);
Answer flash(ClientApi& api, Args arguments);
Answer shake(ClientApi& api, Args arguments);
Answer highlight(ClientApi& api, Args arguments);
Answer camera(ClientApi& api, Args arguments);
Answer controls(ClientApi& api, Args arguments);
Answer button(ClientApi& api, Args arguments);

}  // namespace vexa_sim::client_scripts::bindings
