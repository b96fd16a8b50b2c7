#pragma once
// Every function that game scripts can call, in one table. A function's index
// in its side's name list is the index the script host calls it with, so the
// table order is part of the script interface.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_sim::api {

enum class Side : unsigned char { Server = 0, Client = 1, Both = 2 };

struct Param {
  std::string_view name;
  std::string_view type;  // a Luau type annotation
};

struct Function {
  std::string_view name;
  std::vector<Param> params;
  std::string_view returns;
  std::string_view doc;  // for game authors
  Side side = Side::Both;
};

// The whole manifest in order.
std::span<const Function> manifest();

// Names of the functions of `side` or of both sides, in manifest order.
std::vector<std::string> names(Side side);

// The name lists of the two script APIs, computed once.
const std::vector<std::string>& server_functions();
const std::vector<std::string>& client_functions();

}  // namespace vexa_sim::api
