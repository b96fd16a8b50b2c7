#pragma once
// Every function that game scripts can call, in one table: its name and
// parameters, what it does for game authors, and what answers it on each side.
// A function's index in its side's list is the index the script host calls it
// with, so the table order is part of the script interface.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_script/host/value.hpp"

namespace vexa_sim::scripting {
class GameApi;
class View;
struct ReadingRules;
}  // namespace vexa_sim::scripting

namespace vexa_sim::client_scripts {
class ClientApi;
}

namespace vexa_sim::api {

enum class Side : unsigned char { Server = 0, Client = 1, Both = 2 };

struct Param {
  std::string_view name;
  std::string_view type;  // a Luau type annotation
};

using Args = std::span<const vexa_script::Value>;
using Answer = std::expected<vexa_script::Value, std::string>;
// What answers a call: the server's API, the client's, or one reading of the
// view that both sides fill, given the side's reading rules.
using ServerBinding = Answer (*)(scripting::GameApi& api, Args arguments);
using ClientBinding = Answer (*)(client_scripts::ClientApi& api, Args arguments);
using SharedBinding = Answer (*)(scripting::View& view, const scripting::ReadingRules& rules, Args arguments);

struct Function {
  std::string_view name;
  std::vector<Param> params;
  std::string_view returns;
  std::string_view doc;  // for game authors
  ServerBinding server = nullptr;
  ClientBinding client = nullptr;
  SharedBinding shared = nullptr;  // answers both sides

  // Which scripts can call it, as its bindings say.
  Side side() const;
};

// The whole manifest in order.
std::span<const Function> manifest();

// The function of that name, or null.
const Function* find(std::string_view name);

// The functions of `side` or of both sides, in manifest order; a function's
// position here is its call index on that side.
const std::vector<const Function*>& server_rows();
const std::vector<const Function*>& client_rows();

// Their names, computed once.
const std::vector<std::string>& server_functions();
const std::vector<std::string>& client_functions();

}  // namespace vexa_sim::api
