// Presenter: how qvclient shows a session. The headless presenter (the default) mirrors the loading
// screen's tips and progress to the terminal as one updating line, records "tips" and "message" lines
// in the event log, and saves the last drawn frame as PNG on request. A window presenter would sit
// behind the same interface. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "app/event_log.h"

namespace qvclient {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // After every frame.
  virtual void Frame() = 0;
  // Asked before every frame: a presenter that shows pixels wants each frame drawn; the others leave
  // drawing to the frames something reads (a screenshot).
  virtual bool WantsPixels() const { return false; }
  // The session is over: end the terminal line.
  virtual void Finish() = 0;
  // Press the loading screen's buttons as a player would.
  virtual void PressConfirm() = 0;
  virtual void PressRetry() = 0;
  virtual bool Screenshot(const std::string& path, std::string& error) = 0;
};

std::unique_ptr<Presenter> MakeHeadlessPresenter(EventLog& events);

}  // namespace qvclient
