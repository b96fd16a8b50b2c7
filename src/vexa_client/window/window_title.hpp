#pragma once
// The program's title: the window's, and the heading of the start menu and of
// the page the browser shows after a sign-in.

namespace vexa_client {

inline constexpr const char* window_title = "Игры Pelora";

}  // namespace vexa_client
