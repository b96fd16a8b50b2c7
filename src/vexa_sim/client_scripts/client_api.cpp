/*
 * Routes each script call by its index through the manifest's client rows. A row with a shared
 * reading answers from the view's shared part, a client-only row goes to its binding in this
 * ClientApi, and any other index is refused by name. It also caps the effect queue and hands a
 * returned list's storage back to the shared view for reuse.
 */
#include "vexa_sim/client_scripts/client_api.hpp"

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/messages.hpp"

namespace vexa_sim::client_scripts {

void ClientApi::effect(ClientEffect effect) {
  if (effects.size() < max_effects) effects.push_back(std::move(effect));
}

void ClientApi::recycle(Value&& answer) {
  if (auto* list = std::get_if<vexa_script::List>(&answer.data)) view.shared.spare_list = std::move(*list);
}

std::vector<std::string> ClientApi::functions() const { return api::client_functions(); }

Answer ClientApi::call(std::uint32_t function_index, Args arguments) {
  const auto& rows = api::client_rows();
  const api::Function* row = function_index < rows.size() ? rows[function_index] : nullptr;
  // A shared reading is tried before a client binding, so a row that has both always answers
  // through the shared one.
  if (row != nullptr && row->shared != nullptr) return row->shared(view.shared, scripting::client_reading, arguments);
  if (row != nullptr && row->client != nullptr) return row->client(*this, arguments);
  return std::unexpected(vexa_core::text::fill(scripting::messages::not_implemented,
                                               {vexa_core::text::quoted_form(row ? row->name : "")}));
}

}  // namespace vexa_sim::client_scripts
