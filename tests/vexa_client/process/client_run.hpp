#pragma once
// What the process tests share: the built program started under the test's
// X display with a private home and configuration directory, and reading the
// half-second frame overlay it logs at debug level (network word, position).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/support/client_process.hpp"
#include "vexa_core/math/vec.hpp"

namespace vexa_test {

inline constexpr std::string_view client_window_title = "Игры Pelora";

// A temporary home for one run, removed afterwards.
class TemporaryHome {
 public:
  explicit TemporaryHome(std::string_view label);
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The environment of a run: the display, the software rasteriser at a small
// render scale (the picture is not what these tests look at), debug logging
// for the overlay, the private home, the sanitizers' options passed through,
// then `extra` ("NAME=value").
std::vector<std::string> client_environment(const TemporaryHome& home, const std::vector<std::string>& extra);

// One overlay record: "сеть: {word}" and "позиция x y z" (or "позиция нет").
struct Overlay {
  std::string network;
  std::optional<vexa_core::Vec3> position;
  // Half a unit of the last digit each coordinate was printed with.
  vexa_core::Vec3 printed_precision{};
};
std::optional<Overlay> read_overlay(std::string_view line);
bool is_overlay(const std::string& line);

}  // namespace vexa_test
