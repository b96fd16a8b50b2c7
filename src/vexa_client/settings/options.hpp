#pragma once
// The client has no configuration file: it reads environment variables, two
// small token files in a per-user configuration directory and an optional PEM
// file of extra trusted certificates. Nothing here is cached: each call reads
// the environment and the files again.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_client/net/connect_options.hpp"
#include "vexa_client/settings/device_token.hpp"
#include "vexa_client/settings/token_file.hpp"

namespace vexa_client {

using hub::device_token_prefix;

// The hub this client is built for, used when VEXA_HUB is not set. It and the
// prefix below must match that hub.
inline constexpr std::string_view builtin_hub_origin = "https://hub.nimbra.games";

// The directory name inside the user's configuration base, and the token files in it.
inline constexpr std::string_view config_dir_name = "nimbra";
inline constexpr std::string_view device_token_file = "device-token";
inline constexpr std::string_view player_token_file = "token";

// The extra certificates of VEXA_TLS_CA are read only up to this size: a whole
// system store of root certificates is about 200 KiB.
inline constexpr std::size_t longest_tls_ca_file = std::size_t{4} << 20U;

// The configuration directory ("nimbra" under XDG_CONFIG_HOME, else under
// $HOME/.config), or none when neither names a place. Only absolute bases
// count: an empty or relative one is ignored, so tokens never land in whatever
// the current directory happens to be. Finding it creates nothing.
std::optional<std::filesystem::path> config_dir();

// The connection options from the environment and the player-token file;
// makes and stores a new player token when that file is missing, blank or not
// UTF-8 (a file so replaced gets a warn record saying why, as does every
// failed save). A player-token file that is there but cannot be read (a link, not a
// regular file, too large, a read error) may still hold the player's identity:
// it is kept as it is, with a warn record, and a new token serves this call
// only. Never fails.
net::ConnectOptions connect_options();

// VEXA_HUB when non-blank (unchanged), else the built-in hub origin.
std::string hub_base();

// True only when VEXA_BACKEND is exactly "gl".
bool force_gl();

}  // namespace vexa_client
