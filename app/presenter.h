// Presenter: how qvclient shows a session. The headless presenter (the default) mirrors the loading
// screen's tips and progress to the terminal as one updating line, records "tips" and "message" lines
// in the event log, and saves the last drawn frame as PNG on request. The window presenter (SDL2) does
// the same and shows every frame in a window, feeding the window's mouse, keys, text, focus, size and
// close button into the engine. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "app/event_log.h"

namespace qvclient {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Whether every frame must be drawn for this presenter. A window shows each one; headless, only the
  // frames something reads (a screenshot, a capture) need pixels. The frame loop asks here and nowhere else.
  virtual bool WantsEveryFrame() const { return false; }
  // Before every frame: hands what the user did since the last frame to the engine's live input.
  virtual void PollInput() {}
  // After every frame.
  virtual void Frame() = 0;
  // The session is over: end the terminal line.
  virtual void Finish() = 0;
  // Press the loading screen's buttons as a player would.
  virtual void PressConfirm() = 0;
  virtual void PressRetry() = 0;
  virtual bool Screenshot(const std::string& path, std::string& error) = 0;
};

std::unique_ptr<Presenter> MakeHeadlessPresenter(EventLog& events);

struct WindowOptions {
  int width = 1080, height = 1920;  // the screen, in pixels
  bool touchFromMouse = false;      // the left button reaches the engine as finger 0
  std::string screenshotDir;        // F12 writes here
};

// None, with `error` set, when no window can be opened (no display, no video driver).
std::unique_ptr<Presenter> MakeWindowPresenter(EventLog& events, const WindowOptions& options, std::string& error);

}  // namespace qvclient
