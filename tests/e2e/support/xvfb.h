// XvfbDisplay: a private X display for a test that opens real windows. Xvfb runs on a display number it
// finds free itself, for local connections only, and is stopped (and reaped) when the object
// goes, however the test ends. The X tools the tests drive it with are found on PATH.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/support/child_process.h"

namespace e2e {

// The program's path on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name);

class XvfbDisplay {
 public:
  static constexpr const char* kMissing =
      "Xvfb, xdotool, xwd or convert is missing: install the Debian packages xvfb, xdotool, x11-apps and "
      "imagemagick (bash scripts/deps.sh installs them)";
  // Xvfb, xdotool, xwd and convert are all there.
  static bool ToolsInstalled();

  explicit XvfbDisplay(const fs::path& scratch, int width = 1280, int height = 1024);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return server_ != nullptr; }
  const std::string& error() const { return error_; }
  // ":1" and so on.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_, error_;
};

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool CloseWindow(const std::string& display, unsigned long window, std::string& error);

}  // namespace e2e
