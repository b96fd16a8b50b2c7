/*
 * Opens the X display named by DISPLAY for tests that watch the client from outside, and wraps it
 * in an XDisplay that owns the connection through Handle. open retries the connection, requires
 * the XTest extension, and installs an error handler that ignores errors before handing the
 * display back. find_window walks the window tree from the root, depth first, until a viewable
 * window's UTF-8 title matches exactly. key, move_pointer, button and click_at send input through
 * XTest and flush it at once. capture reads a window's pixels and turns each one into 8-bit RGBA
 * through the image's colour masks.
 */
#include "x_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vexa_test {
namespace {

// A window that vanishes between listing and asking must not end the test
// program, which is what Xlib's default error handler does.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Asks for at most 1024 32-bit units of _NET_WM_NAME of type UTF8_STRING. A window without that
// property, or with another type, gives an empty title, so it cannot match a non-empty search.
std::string window_title(Display* display, Window window) {
  const Atom utf8_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, utf8_name, 0, 1024, False, utf8, &type, &format, &count, &left, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  // Whenever Xlib handed back a buffer it is freed here, even if the call failed or the type
  // differed.
  if (data != nullptr) XFree(data);
  return title;
}

// Depth-first search from `window`. A viewable window with exactly this title is returned with its
// size and its origin translated to root coordinates. Otherwise its children are searched in the
// order XQueryTree gives them, until one matches. Children of a matching window are never visited.
// A window that vanished makes the attribute or tree query fail, and that branch then ends with
// nothing.
std::optional<WindowPlace> search(Display* display, Window window, std::string_view title) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
      window_title(display, window) == title) {
    WindowPlace place{.id = window, .width = attributes.width, .height = attributes.height};
    Window child = 0;
    // `child` receives the root's child that holds the point; only place.x and place.y are kept.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &place.x, &place.y, &child);
    return place;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<WindowPlace> found;
  // The loop stops at the first match, so of two windows with the same title, the one reached
  // first in this order wins.
  for (unsigned i = 0; i < count && !found; ++i) found = search(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

// Scales the bits of `pixel` under `mask` to 0..255. The shift is the position of the mask's
// lowest set bit, and `max` is the mask shifted down to bit 0. For a 5-6-5 visual the green mask
// 0x7E0 gives shift 5 and max 63, so a green field of 32 becomes 32*255/63 = 129. A zero mask
// gives 0 rather than dividing by zero.
int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255UL / max);
}

}  // namespace

// Keeps Xlib out of the header and closes the connection when the XDisplay that holds it is
// destroyed; a moved-from XDisplay holds no Handle.
struct XDisplay::Handle {
  Display* display = nullptr;
  ~Handle() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

XDisplay::XDisplay(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defined here, where Handle is complete, because unique_ptr
// needs the full type to delete it.
XDisplay::XDisplay(XDisplay&&) noexcept = default;
XDisplay& XDisplay::operator=(XDisplay&&) noexcept = default;
XDisplay::~XDisplay() = default;

std::optional<XDisplay> XDisplay::open(std::string& why_not) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    why_not = "DISPLAY is not set: these tests need an X display (scripts/test starts Xvfb)";
    return std::nullopt;
  }
  auto handle = std::make_unique<Handle>();
  // A server still busy with the last program's teardown may refuse for a moment.
  for (int attempt = 0; attempt < 20 && handle->display == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    handle->display = XOpenDisplay(name);
  }
  if (handle->display == nullptr) {
    why_not = std::string("cannot open X display ") + name;
    return std::nullopt;
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // XTest is required because every input method below sends its events through it.
  if (XTestQueryExtension(handle->display, &event_base, &error_base, &major, &minor) == 0) {
    why_not = std::string("X display ") + name + " has no XTest extension";
    // Returning here lets the handle's destructor close the connection that was just opened.
    return std::nullopt;
  }
  // The handler is process-wide and set only once the display is usable. From here on an X error
  // such as BadWindow no longer exits the program; the failing call just reports failure.
  XSetErrorHandler(ignore_error);
  return XDisplay(std::move(handle));
}

// XSync first, so every queued request has been processed by the server before the tree is read.
std::optional<WindowPlace> XDisplay::find_window(std::string_view title) const {
  Display* display = handle_->display;
  XSync(display, False);
  return search(display, DefaultRootWindow(display), title);
}

void XDisplay::key(const char* key, bool down) {
  Display* display = handle_->display;
  // The key is named as an X keysym and turned into this server's keycode.
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  // Flushed at once so the event leaves without waiting for a later request.
  XFlush(display);
}

void XDisplay::move_pointer(int screen_x, int screen_y) {
  // Screen -1 means the screen the pointer is on now.
  XTestFakeMotionEvent(handle_->display, -1, screen_x, screen_y, CurrentTime);
  XFlush(handle_->display);
}

void XDisplay::button(unsigned button, bool down) {
  XTestFakeButtonEvent(handle_->display, button, down ? True : False, CurrentTime);
  XFlush(handle_->display);
}

// Moves the pointer, waits 100 ms, presses button 1, waits 100 ms and releases it, taking about
// 200 ms in all.
void XDisplay::click_at(int screen_x, int screen_y) {
  move_pointer(screen_x, screen_y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  button(1, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  button(1, false);
}

// Reads the window's current contents in ZPixmap format and converts them row by row into RGBA,
// with alpha always 255. Nothing is returned when XGetImage fails, as it does for a window that is
// gone.
std::optional<Picture> XDisplay::capture(const WindowPlace& window) const {
  Display* display = handle_->display;
  XImage* image = XGetImage(display, window.id, 0, 0, static_cast<unsigned>(window.width),
                            static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Picture picture{.width = window.width, .height = window.height};
  // Four bytes a pixel: a 640x480 window takes 640*480*4 = 1,228,800 bytes.
  picture.rgba.resize(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height) * 4);
  std::size_t at = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.rgba[at++] = static_cast<std::uint8_t>(channel(pixel, image->red_mask));
      picture.rgba[at++] = static_cast<std::uint8_t>(channel(pixel, image->green_mask));
      picture.rgba[at++] = static_cast<std::uint8_t>(channel(pixel, image->blue_mask));
      picture.rgba[at++] = 255;
    }
  }
  // Freed only after every pixel has been copied into the picture.
  XDestroyImage(image);
  return picture;
}

}  // namespace vexa_test
