/*
 * Carries out the helpers the process tests share: a per-process temporary home directory made on
 * construction and removed on destruction, the environment list a run is started with, and parsing
 * of the overlay record the program logs. read_overlay cuts a line at its network and position
 * markers, then reads three coordinates with next_token, and turns each into a value and a
 * precision with printed_number.
 */
#include "client_run.hpp"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vexa_test {
namespace {

// A number as printed, and half a unit of its last digit: "3.4" is 3.4 ± 0.05,
// "3" is 3 ± 0.5, "1e+01" is 10 ± 5.
std::optional<std::pair<float, float>> printed_number(std::string_view token) {
  float value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must parse, so "3.4," is rejected rather than read as 3.4.
  if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  const std::size_t e = token.find_first_of("eE");
  const std::string_view mantissa = token.substr(0, e);
  const std::size_t dot = mantissa.find('.');
  // "3.40e+02" gives mantissa "3.40", decimals 2 and exponent 2, so the half-unit is 0.5 × 10^0 =
  // 0.5.
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = token.substr(e + 1);
    // from_chars for integers takes no leading '+', so it is dropped first.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
  }
  return std::pair{value, 0.5F * std::pow(10.0F, static_cast<float>(exponent - decimals))};
}

std::string_view next_token(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(' ');
  // An empty or all-space rest gives an empty token, which printed_number rejects.
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  // The rest keeps its delimiter; a '|' is never skipped, so a following call returns an empty
  // token.
  const std::size_t end = std::min(text.find_first_of(" |"), text.size());
  const std::string_view token = text.substr(0, end);
  text.remove_prefix(end);
  return token;
}

}  // namespace

TemporaryHome::TemporaryHome(std::string_view label)
    : path_(std::filesystem::temp_directory_path() /
            ("vexa-" + std::string(label) + "-" + std::to_string(::getpid()))) {
  // Clears whatever an earlier process with the same id left, so each run starts empty.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_ / "config");
}

TemporaryHome::~TemporaryHome() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> client_environment(const TemporaryHome& home, const std::vector<std::string>& extra) {
  std::vector<std::string> env{"HOME=" + home.path().string(),
                               "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                               "LIBGL_ALWAYS_SOFTWARE=1",
                               "VEXA_RENDER_SCALE=0.25",
                               "VEXA_LOG=debug",
                               "VEXA_NAME=Проверка"};
  for (const char* passed : {"DISPLAY", "XAUTHORITY", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(passed)) env.push_back(std::string(passed) + "=" + value);
  // The program unloads the GL and sound drivers when it ends; what they keep
  // then has no module to be told apart by, so leaks are left to the tests that
  // run the same code in their own process.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Puts detect_leaks=0 after any options the caller set, so "halt_on_error=1" becomes
  // "halt_on_error=1:detect_leaks=0".
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                "detect_leaks=0");
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

bool is_overlay(const std::string& line) {
  return line.find(" сеть: ") != std::string::npos && line.find(" позиция ") != std::string::npos;
}

std::optional<Overlay> read_overlay(std::string_view line) {
  const std::size_t network_at = line.find("сеть: ");
  const std::size_t position_at = line.find("позиция ");
  if (network_at == std::string_view::npos || position_at == std::string_view::npos) return std::nullopt;
  Overlay overlay;
  const std::string_view network = line.substr(network_at + std::string_view("сеть: ").size());
  // The word runs to the first comma, or to the end of the line if there is none.
  overlay.network = std::string(network.substr(0, network.find(',')));
  std::string_view rest = line.substr(position_at + std::string_view("позиция ").size());
  // With no position, the record keeps an empty position and a zero precision.
  if (rest.starts_with("нет")) return overlay;
  // emplace creates the position before pointers into it are taken.
  float* values[] = {&overlay.position.emplace().x, &overlay.position->y, &overlay.position->z};
  float* precisions[] = {&overlay.printed_precision.x, &overlay.printed_precision.y, &overlay.printed_precision.z};
  for (int axis = 0; axis < 3; ++axis) {
    const auto number = printed_number(next_token(rest));
    // One unreadable coordinate rejects the whole record.
    if (!number) return std::nullopt;
    *values[axis] = number->first;
    *precisions[axis] = number->second;
  }
  return overlay;
}

}  // namespace vexa_test
