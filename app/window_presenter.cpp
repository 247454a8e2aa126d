#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/presenter.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/file_util.h"
#include "engine/platform/application.h"
#include "engine/render/frame_buffer.h"
#include "shell/update/hot_update.h"

namespace qvclient {

namespace {

// The engine's key names ("return", "backspace", "escape", "a", "left shift").
std::string KeyName(SDL_Keycode sym) {
  // Android's Back button is Escape to the game, as on the device.
  if (sym == SDLK_AC_BACK) return "escape";
  if (sym == SDLK_KP_ENTER) return "enter";
  std::string name = SDL_GetKeyName(sym);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

int EngineButton(uint8_t sdl) {
  switch (sdl) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// "package 2, resources 1001" from the data root's version.txt ("2|1001"), else the package's.
std::string VersionText() {
  const UpdateRoots roots = UpdateRoots::Current();
  for (const std::string& root : {roots.dataRoot, roots.android ? std::string() : roots.packageRoot}) {
    if (root.empty()) continue;
    auto text = engine::ReadAllText(root + "/version.txt");
    if (!text.ok()) continue;
    std::string v = text.value();
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    const auto bar = v.find('|');
    if (bar == std::string::npos) continue;
    return "package " + v.substr(0, bar) + ", resources " + v.substr(bar + 1);
  }
  return "no version yet";
}

class WindowPresenter : public Presenter {
 public:
  WindowPresenter(EventLog& events, const WindowOptions& o) : headless_(MakeHeadlessPresenter(events)), o_(o) {}

  ~WindowPresenter() override {
    SDL_StopTextInput();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(std::string& error) {
    // The client's own signal handling stays: SDL's would turn Ctrl-C into a close of the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click on a window without focus is a click, as on a phone.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("--window: cannot open a window: ") + SDL_GetError() +
              " (no display? set DISPLAY, or run without --window)";
      return false;
    }
    videoUp_ = true;
    // Without a display SDL falls back to a window nobody sees; only asked for by name is that one wanted.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (!asked || driver != asked)) {
      error = "--window: no display to open a window on (DISPLAY is not set); run without --window, or set DISPLAY";
      return false;
    }
    // A screen larger than the display is shown scaled down, whole.
    SDL_Rect usable{0, 0, o_.width, o_.height};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
      scale_ = std::min({1.0, static_cast<double>(usable.w) / o_.width, static_cast<double>(usable.h) / o_.height});
    window_ = SDL_CreateWindow("qvclient", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Scaled(o_.width),
                               Scaled(o_.height), SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = std::string("--window: cannot create the window: ") + SDL_GetError();
      return false;
    }
    // No vsync: the frame loop paces itself to the target frame rate, and a present that also waits
    // for the display's refresh would stretch every frame by up to one refresh on top of that.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = std::string("--window: cannot draw into the window: ") + SDL_GetError();
      return false;
    }
    SDL_RenderSetLogicalSize(renderer_, o_.width, o_.height);
    engine::Input::set_touchSupported(o_.touchFromMouse);
    SDL_StartTextInput();
    if (engine::Player* p = engine::Player::Current(); p && p->targetFrameRate() <= 0) p->SetTargetFrameRate(60);
    UpdateTitle(true);
    engine::Log::Info(engine::Format("qvclient: window {0}x{1} for the screen {2}x{3}{4}", Scaled(o_.width),
                                     Scaled(o_.height), o_.width, o_.height,
                                     o_.touchFromMouse ? ", the mouse acts as a touch" : ""));
    return true;
  }

  bool WantsEveryFrame() const override { return true; }

  void PollInput() override {
    for (SDL_Event e; SDL_PollEvent(&e);) pending_.push_back(e);
    // A press and its release within one frame would leave no edge for the frame to see: events after
    // a change of a button or key wait for the next frame.
    while (!pending_.empty()) {
      const SDL_Event e = pending_.front();
      pending_.pop_front();
      if (Handle(e)) break;
    }
    InjectHeldTouch();
  }

  void Frame() override {
    headless_->Frame();
    const auto now = std::chrono::steady_clock::now();
    if (lastFrame_.time_since_epoch().count() != 0) {
      times_[timeAt_] = std::chrono::duration<float, std::milli>(now - lastFrame_).count();
      timeAt_ = (timeAt_ + 1) % kTimes;
      timesFilled_ = std::min(timesFilled_ + 1, kTimes);
    }
    lastFrame_ = now;
    Present(engine::DrawnFrame());
    if (engine::Time::frameCount() % 60 == 0) UpdateTitle(false);
  }

  void Finish() override { headless_->Finish(); }
  void PressConfirm() override { headless_->PressConfirm(); }
  void PressRetry() override { headless_->PressRetry(); }
  bool Screenshot(const std::string& path, std::string& error) override { return headless_->Screenshot(path, error); }

  // The frame buffer (bottom row first) to the window (top row first).
  void Present(const engine::FrameBuffer& fb) {
    if (fb.width() <= 0 || fb.height() <= 0) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
      return;
    }
    if (!texture_ || texW_ != fb.width() || texH_ != fb.height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      // RGBA32 names the bytes' order in memory, which is the frame buffer's on any byte order.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, fb.width(),
                                   fb.height());
      if (!texture_) {
        engine::Log::Error(std::string("qvclient: cannot make the window's texture: ") + SDL_GetError());
        return;
      }
      texW_ = fb.width();
      texH_ = fb.height();
      SDL_RenderSetLogicalSize(renderer_, texW_, texH_);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    const size_t rowBytes = static_cast<size_t>(texW_) * 4;
    for (int y = 0; y < texH_; ++y)
      std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch, fb.row(texH_ - 1 - y), rowBytes);
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (overlay_) DrawOverlay();
    SDL_RenderPresent(renderer_);
  }

 private:
  static constexpr int kTimes = 120;

  int Scaled(int n) const { return std::max(1, static_cast<int>(std::lround(n * scale_))); }

  // True when the event changed a button or a key.
  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        Close();
        return false;
      case SDL_WINDOWEVENT: return HandleWindow(e.window);
      case SDL_MOUSEMOTION:
        Pointer(e.motion.x, e.motion.y);
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Pointer(e.button.x, e.button.y);
        const int button = EngineButton(e.button.button);
        if (button < 0) return false;
        if (button == 0 && o_.touchFromMouse) {
          touch_ = down ? TouchState::Began : TouchState::Ended;
          if (down) lastTouch_ = pointer_;
        } else {
          engine::Input::SetMouseButton(button, down);
        }
        return true;
      }
      case SDL_MOUSEWHEEL: {
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        engine::Input::AddScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
        return false;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: return HandleKey(e.key);
      case SDL_TEXTINPUT:
        engine::Input::SetComposition("");
        engine::Input::InjectText(e.text.text);
        return false;
      case SDL_TEXTEDITING:
        engine::Input::SetComposition(e.edit.text);
        return false;
      default: return false;
    }
  }

  bool HandleWindow(const SDL_WindowEvent& w) {
    engine::Player* player = engine::Player::Current();
    switch (w.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool on = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (player && player->focused() != on) {
          engine::Log::Info(on ? "qvclient: the window has the focus" : "qvclient: the window lost the focus");
          player->SetFocus(on);
        }
        break;
      }
      case SDL_WINDOWEVENT_MINIMIZED:
        if (player && !player->paused()) {
          engine::Log::Info("qvclient: the window was minimised");
          player->SetPaused(true);
        }
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        if (player && player->paused()) {
          engine::Log::Info("qvclient: the window was restored");
          player->SetPaused(false);
        }
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: Resize(w.data1, w.data2); break;
      case SDL_WINDOWEVENT_CLOSE: Close(); break;
      default: break;
    }
    return false;
  }

  bool HandleKey(const SDL_KeyboardEvent& k) {
    if (k.repeat) return false;
    const bool down = k.type == SDL_KEYDOWN;
    // The developer's keys stay out of the game.
    if (k.keysym.sym == SDLK_F1 || k.keysym.sym == SDLK_F12) {
      if (!down) return false;
      if (k.keysym.sym == SDLK_F1) {
        overlay_ = !overlay_;
        UpdateTitle(true);
      } else {
        SaveScreenshot();
      }
      return false;
    }
    engine::Input::SetKey(KeyName(k.keysym.sym), down);
    return true;
  }

  // Window coordinates (logical: the renderer maps them to the screen's pixels) to screen points, y up.
  void Pointer(int x, int y) {
    pointer_ = {static_cast<float>(x), static_cast<float>(engine::Screen::height() - 1 - y)};
    engine::Input::SetMousePosition(pointer_);
  }

  // Touches live for one frame in the engine: a held finger is reported again every frame.
  void InjectHeldTouch() {
    if (touch_ == TouchState::None) return;
    engine::Touch t;
    t.fingerId = 0;
    t.position = pointer_;
    t.deltaPosition = {pointer_.x - lastTouch_.x, pointer_.y - lastTouch_.y};
    switch (touch_) {
      case TouchState::Began: t.phase = engine::TouchPhase::Began; break;
      case TouchState::Ended: t.phase = engine::TouchPhase::Ended; break;
      default:
        t.phase = t.deltaPosition.x != 0 || t.deltaPosition.y != 0 ? engine::TouchPhase::Moved
                                                                   : engine::TouchPhase::Stationary;
    }
    engine::Input::InjectTouch(t);
    lastTouch_ = pointer_;
    touch_ = touch_ == TouchState::Ended ? TouchState::None : TouchState::Held;
  }

  // The screen follows the window (at the window's scale); the canvas scalers see the new size on the
  // next frame's layout.
  void Resize(int windowW, int windowH) {
    const int w = std::clamp(static_cast<int>(std::lround(windowW / scale_)), 16, 16384);
    const int h = std::clamp(static_cast<int>(std::lround(windowH / scale_)), 16, 16384);
    engine::HostSettings& host = engine::Host();
    if (w == host.screenWidth && h == host.screenHeight) return;
    host.screenWidth = w;
    host.screenHeight = h;
    SDL_RenderSetLogicalSize(renderer_, w, h);
    engine::Log::Info(engine::Format("qvclient: the window was resized: screen {0}x{1}", w, h));
    UpdateTitle(true);
  }

  // As Application.Quit: the frame loop stops after this frame and the exit is logged.
  void Close() {
    if (engine::Application::isQuitRequested()) return;
    engine::Log::Info("qvclient: the window was closed");
    engine::Application::Quit(0);
  }

  void SaveScreenshot() {
    const std::string path = engine::Format("{0}/qvclient-{1}.png", o_.screenshotDir, engine::Time::frameCount());
    std::string error;
    if (auto st = engine::CreateDirectories(o_.screenshotDir); !st.ok()) {
      engine::Log::Warning("qvclient: screenshot not saved: " + st.error());
      return;
    }
    if (headless_->Screenshot(path, error))
      engine::Log::Info("qvclient: screenshot saved to " + path);
    else
      engine::Log::Warning("qvclient: screenshot not saved: " + error);
  }

  void UpdateTitle(bool force) {
    const std::string version = VersionText();
    std::string title = "qvclient - " + version;
    if (scale_ < 1) title += engine::Format(" - {0}x{1} at {2}%", engine::Screen::width(), engine::Screen::height(),
                                            static_cast<int>(std::lround(scale_ * 100)));
    if (overlay_ && timesFilled_ > 0) {
      float sum = 0, worst = 0;
      for (int i = 0; i < timesFilled_; ++i) {
        sum += times_[i];
        worst = std::max(worst, times_[i]);
      }
      title += engine::Format(" - frame {0} ms, worst {1} ms", static_cast<int>(std::lround(sum / timesFilled_)),
                              static_cast<int>(std::lround(worst)));
    }
    if (!force && title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
  }

  // Frame times of the last two seconds as bars in the bottom-left corner, oldest first; the line is
  // 60 frames a second, green bars keep it, yellow keep 30, red miss it.
  void DrawOverlay() {
    const int barW = std::max(1, texW_ / 300), pxPerMs = std::max(1, texH_ / 400);
    const int base = texH_ - 4;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 160);
    const SDL_Rect back{0, base - 50 * pxPerMs, kTimes * barW + 8, 50 * pxPerMs + 4};
    SDL_RenderFillRect(renderer_, &back);
    for (int i = 0; i < timesFilled_; ++i) {
      const float ms = times_[(timeAt_ - timesFilled_ + i + kTimes) % kTimes];
      if (ms < 1000.0f / 59)
        SDL_SetRenderDrawColor(renderer_, 80, 220, 80, 255);
      else if (ms < 1000.0f / 29)
        SDL_SetRenderDrawColor(renderer_, 230, 200, 60, 255);
      else
        SDL_SetRenderDrawColor(renderer_, 230, 60, 60, 255);
      const int h = std::min(50 * pxPerMs, static_cast<int>(ms * pxPerMs));
      const SDL_Rect bar{4 + i * barW, base - h, barW, h};
      SDL_RenderFillRect(renderer_, &bar);
    }
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 200);
    const int line = base - static_cast<int>(1000.0f / 60 * pxPerMs);
    SDL_RenderDrawLine(renderer_, 0, line, kTimes * barW + 8, line);
  }

  enum class TouchState { None, Began, Held, Ended };

  std::unique_ptr<Presenter> headless_;
  WindowOptions o_;
  bool videoUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  double scale_ = 1;  // window pixels per screen pixel
  std::deque<SDL_Event> pending_;
  engine::Vector2 pointer_, lastTouch_;
  TouchState touch_ = TouchState::None;
  bool overlay_ = false;
  float times_[kTimes] = {};
  int timeAt_ = 0, timesFilled_ = 0;
  std::chrono::steady_clock::time_point lastFrame_{};
  std::string title_;
};

}  // namespace

std::unique_ptr<Presenter> MakeWindowPresenter(EventLog& events, const WindowOptions& options, std::string& error) {
  auto p = std::make_unique<WindowPresenter>(events, options);
  if (!p->Open(error)) return nullptr;
  return p;
}

}  // namespace qvclient
