/*
 * Starts an X server as a child process, waits for it to announce its display, and sends close
 * requests to windows. The constructor leaves either server_ and name_ set or a message in error_,
 * so ok() is to be checked before name() is used. The destructor stops a server that was kept.
 */
#include "tests/e2e/support/xvfb.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace e2e {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH means the current directory: "/a::/b" is searched as /a, then ".",
    // then /b.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool XvfbDisplay::ToolsInstalled() {
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
    if (FindProgram(tool).empty()) return false;
  return true;
}

XvfbDisplay::XvfbDisplay(const fs::path& scratch, int width, int height) {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    error_ = "no Xvfb";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The server picks the display number itself (-displayfd) and writes it to its output once it accepts
  // connections. Choosing a number from lock files alone raced with servers in other file-system roots,
  // which share the abstract socket names.
  const fs::path out = scratch / "xvfb.out";
  auto server = std::make_unique<ChildProcess>(
      xvfb, std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen}, out,
      scratch / "xvfb.err");
  if (!server->started()) {
    error_ = "cannot start Xvfb";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    const std::string text = server->Output();
    // The newline marks a complete number, so a partly written "1" of "12\n" is not taken for the
    // display. "12\n" gives ":12".
    if (const auto eol = text.find('\n'); eol != std::string::npos && eol > 0) {
      name_ = ":" + text.substr(0, eol);
      // Ownership moves to the object only here. On the failure paths server_ stays null, which
      // makes ok() false and the destructor do nothing.
      server_ = std::move(server);
      return;
    }
    if (server->Poll() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "Xvfb did not start: " + server->Errors();
}

XvfbDisplay::~XvfbDisplay() {
  if (!server_) return;
  server_->Signal(SIGTERM);
  server_->Wait(10);
}

bool CloseWindow(const std::string& display, unsigned long window, std::string& error) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    error = "cannot connect to " + display;
    return false;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window. A nonzero result means only that the request could be encoded, not that the window has
  // closed.
  const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  if (!sent) error = "XSendEvent failed";
  return sent;
}

}  // namespace e2e
