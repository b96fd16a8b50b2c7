// The client's options as a hostile or careless user or program could leave
// them: VEXA_* variables with any bytes, and the two token files and the
// certificate bundle with any contents, or something else standing in their
// place (missing, a FIFO, a directory, a link, a huge sparse file). Every
// reader must return promptly with what the rules allow: a device token that
// may travel in a header, a player token that is trimmed UTF-8 text, a file
// that cannot be read kept as it was, and nothing but file names and reasons
// in a log record.
//
// Input: three kind bytes (device-token file, player-token file, bundle), one
// byte of variable flags, the three files' contents (each after a two-byte
// little-endian length), then the variables' values separated by NUL bytes.

#include <fcntl.h>
#include <spdlog/sinks/ostream_sink.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "support/fuzz_input.hpp"
#include "vexa_client/settings/environment.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"

namespace {

namespace fs = std::filesystem;
namespace text = vexa_core::text;
using vexa_client::hub::is_usable_device_token;

enum class Kind { regular, missing, fifo, directory, link, huge };
constexpr int kind_count = 6;

// A private configuration directory made once per process, and the log of the
// client's target caught instead of going to standard error.
struct Place {
  fs::path root;
  fs::path config;
  fs::path device_token;
  fs::path player_token;
  fs::path bundle;
  std::ostringstream records;
  std::shared_ptr<spdlog::sinks::ostream_sink_st> sink = std::make_shared<spdlog::sinks::ostream_sink_st>(records);

  Place() {
    // In memory where there is such a file system: a new player token is
    // written with fsync, which on a disk would bound the inputs per second.
    const bool shared_memory = ::access("/dev/shm", W_OK) == 0;
    std::string pattern = shared_memory ? "/dev/shm/vexa-options-fuzz-XXXXXX" : "/tmp/vexa-options-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    config = root / "config" / "nimbra";
    fs::create_directories(config);
    device_token = config / vexa_client::device_token_file;
    player_token = config / vexa_client::player_token_file;
    bundle = root / "bundle.pem";
    sink->set_pattern("%v");
    auto logger = vexa_core::log::logger("vexa_client");
    logger->sinks().clear();
    logger->sinks().push_back(sink);
    logger->set_level(spdlog::level::trace);
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
};

Place& place() {
  static Place made;
  return made;
}

struct Reader : vexa_fuzz::FuzzInput {
  std::string sized() {
    const std::size_t low = byte();
    const std::size_t high = byte();
    return take(low | (high << 8U));
  }
  std::string field() {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t length = end == nullptr ? size : static_cast<std::size_t>(end - data);
    std::string value = take(length);
    byte();  // the separator
    return value;
  }
};

// Puts `kind` at `path`; a link points at a file beside it holding `contents`.
void plant(const fs::path& path, Kind kind, const std::string& contents) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  const auto write = [&contents](const fs::path& target) {
    const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) std::abort();
    if (::write(file, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) std::abort();
    ::close(file);
  };
  switch (kind) {
    case Kind::regular:
      write(path);
      break;
    case Kind::missing:
      break;
    case Kind::fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
      break;
    case Kind::directory:
      fs::create_directory(path);
      break;
    case Kind::link: {
      const fs::path target = fs::path(path) += ".target";
      write(target);
      fs::create_symlink(target, path);
      break;
    }
    case Kind::huge: {
      const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (file < 0 || ::ftruncate(file, off_t{1} << 30U) != 0) std::abort();
      ::close(file);
      break;
    }
  }
}

// The kind standing at `path` now, to see a kept file was left as it was.
std::optional<Kind> kind_at(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Kind::missing;
  if (S_ISLNK(info.st_mode)) return Kind::link;
  if (S_ISFIFO(info.st_mode)) return Kind::fifo;
  if (S_ISDIR(info.st_mode)) return Kind::directory;
  if (S_ISREG(info.st_mode)) return info.st_size == (off_t{1} << 30U) ? Kind::huge : Kind::regular;
  return std::nullopt;
}

bool is_trimmed_text(std::string_view token) {
  return !token.empty() && text::is_valid_utf8(token) && text::trim_white_space(token).size() == token.size();
}

// What a token file of these contents gives: its trimmed text, when it is
// small enough and UTF-8.
std::optional<std::string> trimmed_contents(const std::string& contents) {
  if (contents.size() > vexa_client::longest_token_file || !text::is_valid_utf8(contents)) return std::nullopt;
  const auto trimmed = text::trim_white_space(contents);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Sets or removes a variable through a buffer of its own: setenv would keep
// every value ever set, which over millions of inputs fills memory.
void set_variable(std::size_t slot, const char* name, bool present, const std::string& value) {
  static std::array<std::string, 8> buffers;
  ::unsetenv(name);
  if (!present) return;
  buffers.at(slot) = std::string(name) + "=" + value;
  ::putenv(buffers.at(slot).data());
}

bool is_known_reason(std::string_view reason) {
  if (reason == "не обычный файл" || reason == "символическая ссылка" || reason == "файл больше 4096 байт" ||
      reason == "файл больше 4194304 байт" || reason == "токен длиннее 2048 байт" ||
      reason == "в токене недопустимые символы" ||
      reason == "в файле не текст UTF-8" || reason == "файл пуст")
    return true;
  for (int error = 1; error < 134; ++error)
    if (reason == std::strerror(error)) return true;
  return false;
}

// Every record names one of the files and a reason from a fixed set: nothing
// taken from a file or a variable reaches a record.
void check_records(const std::string& records) {
  const Place& at = place();
  const std::array<std::string, 5> openings = {
      "токен не прочитан из " + at.device_token.string() + ": ",
      "токен не прочитан из " + at.player_token.string() + ": ",
      "токен не сохранён в " + at.player_token.string() + ": ",
      "токен в " + at.player_token.string() + " заменён новым: ",
      "не удалось прочитать VEXA_TLS_CA=" + at.bundle.string() + ": ",
  };
  // A failed save names the temporary file when that is what stands in the way.
  const std::string temporary = at.player_token.string() + ".tmp: ";
  std::string_view rest = records;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) std::abort();
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    bool known = false;
    for (const auto& opening : openings) {
      if (!line.starts_with(opening)) continue;
      auto reason = line.substr(opening.size());
      if (reason.starts_with(temporary)) reason.remove_prefix(temporary.size());
      known = is_known_reason(reason);
      break;
    }
    if (!known) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Place& at = place();
  Reader input{{data, size}};
  const auto device_kind = static_cast<Kind>(input.byte() % kind_count);
  const auto player_kind = static_cast<Kind>(input.byte() % kind_count);
  const auto bundle_kind = static_cast<Kind>(input.byte() % kind_count);
  const std::uint8_t flags = input.byte();
  const std::string device_contents = input.sized();
  const std::string player_contents = input.sized();
  const std::string bundle_contents = input.sized();

  plant(at.device_token, device_kind, device_contents);
  plant(at.player_token, player_kind, player_contents);
  plant(at.bundle, bundle_kind, bundle_contents);

  static constexpr std::array<const char*, 6> variables = {"VEXA_TOKEN", "VEXA_HUB",    "VEXA_PLAY",
                                                           "VEXA_NAME",  "VEXA_TICKET", "VEXA_BACKEND"};
  for (std::size_t i = 0; i < variables.size(); ++i) set_variable(i, variables[i], (flags >> i) & 1U, input.field());
  // The bundle is named by its path, or by bytes that are not UTF-8; never by
  // a path from the input, which could name a device whose opening acts.
  const bool bundle_named = (flags & 0x40U) != 0;
  set_variable(variables.size(), "VEXA_TLS_CA", bundle_named || (flags & 0x80U) != 0, bundle_named ? at.bundle.string() : "\xFF.pem");
  at.records.str("");

  if (vexa_client::config_dir() != at.config) std::abort();

  // The device token: only what may travel in a header, read alike from any path.
  const auto device = vexa_client::stored_device_token();
  if (device && !is_usable_device_token(*device)) std::abort();
  if (vexa_client::read_device_token(at.device_token) != device) std::abort();
  std::optional<std::string> device_expected;
  if (device_kind == Kind::regular) {
    device_expected = trimmed_contents(device_contents);
    if (device_expected && !is_usable_device_token(*device_expected)) device_expected.reset();
  }
  if (device != device_expected) std::abort();
  const auto other = vexa_client::read_device_token(at.player_token);
  if (other && !is_usable_device_token(*other)) std::abort();

  // The player token and the bundle.
  const auto from_environment = vexa_client::environment::text_value("VEXA_TOKEN");
  const auto options = vexa_client::connect_options();
  if (from_environment) {
    if (options.token != *from_environment) std::abort();
  } else {
    if (!is_trimmed_text(options.token)) std::abort();
    const auto stored = player_kind == Kind::regular ? trimmed_contents(player_contents) : std::nullopt;
    if (stored && options.token != *stored) std::abort();
    // A file that is there but cannot be read may still hold the player's identity: it is kept.
    const bool kept = (player_kind != Kind::regular && player_kind != Kind::missing) ||
                      (player_kind == Kind::regular && player_contents.size() > vexa_client::longest_token_file);
    if (kept && kind_at(at.player_token) != player_kind) std::abort();
    // A missing or malformed file was replaced, so the next call reads the same token back.
    if (!kept && vexa_client::connect_options().token != options.token) std::abort();
  }
  const bool bundle_read = bundle_named && (bundle_kind == Kind::regular || bundle_kind == Kind::link);
  if (options.tls_ca != (bundle_read ? std::optional<std::string>(bundle_contents) : std::nullopt)) std::abort();

  const auto hub = vexa_client::environment::non_blank_value("VEXA_HUB");
  if (vexa_client::hub_base() != hub.value_or(std::string(vexa_client::builtin_hub_origin))) std::abort();
  if (vexa_client::force_gl() != (vexa_client::environment::text_value("VEXA_BACKEND") == "gl")) std::abort();

  check_records(at.records.str());
  return 0;
}
