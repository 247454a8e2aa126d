/*
 * Shows the loading screen as text on standard error for runs without a window. Callbacks on
 * UILoading's shared observer store the latest text and mark it dirty, and Frame prints it once
 * per frame at most. Button presses go straight to UILoading.
 */
#include <unistd.h>

#include <cstdio>

#include "app/presenter.h"
#include "engine/core/log.h"
#include "engine/io/file_util.h"
#include "engine/render/screen_capture.h"
#include "shell/update/ui_loading.h"

namespace qvclient {

namespace {

class HeadlessPresenter : public Presenter {
 public:
  explicit HeadlessPresenter(EventLog& events) : events_(events), tty_(isatty(fileno(stderr)) != 0) {
    LoadingScreenObserver& obs = UILoading::Observer();
    // Tips and messages share one text, so the later of the two is shown; the event log still
    // records both.
    obs.tips = [this](const std::string& text) {
      events_.Tips(text);
      tips_ = text;
      dirty_ = true;
    };
    obs.message = [this](const std::string& text) {
      events_.Message(text);
      tips_ = text;
      dirty_ = true;
    };
    // The number is ignored; the ready-made text is what gets shown.
    obs.progress = [this](float, const std::string& text) {
      percent_ = text;
      dirty_ = true;
    };
  }
  ~HeadlessPresenter() override {
    // The callbacks hold `this`, so they must be cleared before the object goes.
    LoadingScreenObserver& obs = UILoading::Observer();
    obs = {};
  }

  void Frame() override {
    if (!dirty_) return;
    dirty_ = false;
    std::string line = percent_.empty() ? tips_ : tips_ + "  " + percent_;
    // On a terminal the line updates in place; in a pipe each change is its own line.
    if (tty_) {
      // Returns to the line's start and erases it, so a shorter text leaves no remains of a longer
      // one.
      std::fprintf(stderr, "\r\033[K%s", line.c_str());
      open_ = true;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
  }

  void Finish() override {
    // Ends the line updated in place, so later output starts on its own line; a second call prints
    // nothing.
    if (open_) std::fprintf(stderr, "\n");
    open_ = false;
  }

  void PressConfirm() override {
    if (!UILoading::PressConfirm()) engine::Log::Warning("qvclient: no confirm button to press");
  }
  void PressRetry() override {
    if (!UILoading::PressRetry()) engine::Log::Warning("qvclient: no retry button to press");
  }

  bool Screenshot(const std::string& path, std::string& error) override {
    auto tex = engine::ScreenCapture::CaptureScreenshotAsTexture();
    if (!tex) {
      error = "screenshot: no frame was drawn";
      return false;
    }
    auto png = tex->EncodeToPNG();
    auto st = engine::WriteAtomic(path, png);
    if (!st.ok()) {
      error = "screenshot: " + st.error();
      return false;
    }
    return true;
  }

 private:
  EventLog& events_;
  bool tty_;
  bool open_ = false;
  bool dirty_ = false;
  std::string tips_, percent_;
};

}  // namespace

std::unique_ptr<Presenter> MakeHeadlessPresenter(EventLog& events) {
  return std::make_unique<HeadlessPresenter>(events);
}

}  // namespace qvclient
