#pragma once
// The X display the program under test draws on, seen from outside: finds its
// window by title, gives it keys and mouse input through the XTest extension
// (the same path a real keyboard takes, so the program needs no test hook)
// and reads the window's picture back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_test {

struct WindowPlace {
  unsigned long id = 0;
  int x = 0;  // on the screen
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom
};

class XDisplay {
 public:
  // The display of DISPLAY when it opens and has XTest; else none with the reason.
  static std::optional<XDisplay> open(std::string& why_not);
  XDisplay(XDisplay&&) noexcept;
  XDisplay& operator=(XDisplay&&) noexcept;
  ~XDisplay();

  // A mapped window whose title is exactly `title`.
  std::optional<WindowPlace> find_window(std::string_view title) const;

  // `key` is an X key name ("w", "space", "Escape").
  void key(const char* key, bool down);
  void move_pointer(int screen_x, int screen_y);
  void button(unsigned button, bool down);
  void click_at(int screen_x, int screen_y);

  // The window's picture as it is on the screen now.
  std::optional<Picture> capture(const WindowPlace& window) const;

 private:
  struct Handle;
  explicit XDisplay(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace vexa_test
