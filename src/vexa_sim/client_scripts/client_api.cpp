#include "vexa_sim/client_scripts/client_api.hpp"

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/messages.hpp"

namespace vexa_sim::client_scripts {

ClientFunction client_function(std::string_view name) {
  if (ClientFunction function = client_query(name)) return function;
  return client_output(name);
}

ClientApi::ClientApi() {
  const auto& names = api::client_functions();
  by_index_.reserve(names.size());
  for (const std::string& name : names) by_index_.push_back(client_function(name));
}

void ClientApi::effect(ClientEffect effect) {
  if (effects.size() < max_effects) effects.push_back(std::move(effect));
}

std::vector<std::string> ClientApi::functions() const { return api::client_functions(); }

Answer ClientApi::call(std::uint32_t function_index, Args arguments) {
  const auto& names = api::client_functions();
  if (function_index >= by_index_.size() || by_index_[function_index] == nullptr) {
    const std::string_view name = function_index < names.size() ? std::string_view(names[function_index]) : "";
    return std::unexpected(
        vexa_core::text::fill(scripting::messages::not_implemented, {vexa_core::text::quoted_form(name)}));
  }
  return by_index_[function_index](*this, arguments);
}

}  // namespace vexa_sim::client_scripts
