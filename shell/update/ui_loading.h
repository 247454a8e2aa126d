// UILoading: the loading screen, the root component of the built-in template "UILoading".
//
// It shows the first-start extraction and the hot update (texts, a progress bar with a travelling glow,
// a percentage), asks before a large download and offers a retry after a failed one through its message
// box, and when the update is over (or skipped) starts the asset manager's Initialize, whose completion
// is the script start (GameManager::OnResourceInited). The scripts then reuse it for their module
// loading and finally Hide() it.
//
// Lifetime: cloned by the game manager at its creation; it records itself as the ComponentSingleton at
// creation and lives until Hide() destroys its scene object.
//
// Threading: UpdateProgress and UpdateDownload are called on the download worker's threads. They are
// static and touch only the process-wide progress values below (atomics; the file comparison and the
// speed text under one lock), never a scene object; the frame update on the main thread reads them.
// Everything else, the hooks and the observer callbacks included, runs on the main thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "shell/base/component_singleton.h"

// The UI manager lives in another folder; whoever links it installs these (qvclient, tests). Empty
// members do nothing: no UI roots are built and the screens stay where they were cloned.
struct LoadingScreenHooks {
  std::function<void()> initUi;                                         // UIManager.Init()
  std::function<engine::Transform*(std::string_view name)> getSubRoot;  // UIManager.getSubRoot(name)
};

// The host's view of what the player sees (qvclient's event log and terminal line). Called on the main
// thread only when the value actually changes. Do not press buttons from inside these callbacks: the
// update stage that asked is still running; press on a later frame.
struct LoadingScreenObserver {
  std::function<void(const std::string& text)> tips;                   // the tips line changed
  std::function<void(const std::string& text)> message;                // the message box was shown
  std::function<void(float value, const std::string& text)> progress;  // bar fill 0..1, percentage text
};

class UILoading : public ComponentSingleton<UILoading> {
 public:
  // The glow's travel along the bar, in the template's units.
  static constexpr float kGlowLength = 626;

  static LoadingScreenHooks& Hooks();
  static LoadingScreenObserver& Observer();
  // Clears hooks, observer and the process-wide progress values (tests, a new session).
  static void ResetState();

  // Process-wide progress values (any thread).
  static inline std::atomic<float> m_downloadSize{0};  // KB of the update (rounded down), or 100 for modules
  static inline std::atomic<float> m_alreadyDown{0};   // KB of the finished files
  static inline std::atomic<float> m_currFileDown{0};  // KB received of the file in flight
  static inline std::atomic<bool> m_updateing{false};  // the download view runs (spelled so)
  static inline std::atomic<bool> m_updateAsset{false};
  static inline std::atomic<float> m_curUpdate{0};  // module loading 0..100, set by the scripts
  static std::string m_downspeed();                 // the worker's latest speed text, "0 Mb/s" at first
  static std::string lastDownFileName();            // the last file whose completion was counted

  // Presses the message box's confirm / retry button as a tap would (Button::Press). False when there
  // is no loading screen or the button is not shown.
  static bool PressConfirm();
  static bool PressRetry();

  // Operations; the text arguments are notification bodies. Malformed bodies throw
  // std::invalid_argument naming the operation and the body.
  void HideProgress(bool show);
  void OnExtractStart(std::string_view text = {});
  void OnExtractProgress(std::string_view text);  // "i,n"
  void OnExtractFinish(std::string_view text = {});
  void OnLoadingStart(std::string_view text = {});
  void OnLoadingProgress(std::string_view text);  // "a,b": bar and glow only, the percentage stays
  void OnLoadingFinish(std::string_view text = {});
  void Hide();
  void UpdateCheck(std::string_view text = {});
  void UpdateStart(std::string_view text);  // "files|bytes"
  void UpdateAsset(std::string_view text = {});
  void UpdateAssetFinish();
  void UpdateAsk(std::string_view size);              // megabytes
  static void UpdateProgress(std::string_view text);  // "kb|file|speed"; any thread
  static void UpdateDownload(std::string_view file);  // counts each file once; any thread
  void UpdateFailure(std::string_view text);
  void UpdateFinish(std::string_view text);

  // The children found at creation (none when the template lacks them).
  engine::Text* tips() const { return tips_.get(); }
  engine::Text* percent() const { return percent_.get(); }
  engine::Text* messageText() const { return messageText_.get(); }
  engine::Text* version() const { return version_.get(); }
  engine::Image* bar() const { return bar_.get(); }
  engine::Image* background() const { return bg_.get(); }
  engine::RectTransform* glow() const { return glow_.get(); }
  engine::GameObject* progressArea() const { return progress_.get(); }
  engine::GameObject* messageBox() const { return messageBox_.get(); }
  engine::Button* retryButton() const { return retry_.get(); }
  engine::Button* confirmButton() const { return confirm_.get(); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void StretchOverParent();
  void FindChildren();
  void HookButtons();
  void SetTips(const std::string& text);
  void SetPercent(const std::string& text);
  void SetFill(float p);
  void SetGlow(float p);
  // Fill, glow and percentage together.
  void ShowProgress(float p);
  void ReportProgress();
  void ShowMessage(const std::string& text, bool retry);
  void HideMessage();
  // The asset manager's Initialize, then the script start.
  void StartAssetInit();

  engine::Ref<engine::Image> bg_;
  engine::Ref<engine::GameObject> progress_;
  engine::Ref<engine::Text> tips_;
  engine::Ref<engine::Image> bar_;
  engine::Ref<engine::RectTransform> glow_;
  engine::Ref<engine::Text> percent_;
  engine::Ref<engine::GameObject> messageBox_;
  engine::Ref<engine::Text> messageText_;
  engine::Ref<engine::Button> retry_;
  engine::Ref<engine::Button> confirm_;
  engine::Ref<engine::Text> version_;
  float reportedFill_ = -1;
  std::string reportedPercent_;
};

// Points the loading screen's hooks at the registered UIManager (Init and getSubRoot).
void ConnectLoadingScreenToUIManager();

namespace engine {
class LuaState;
}
// Script bindings: UILoading (ui_loading_lua.cpp), BlackPanel and Loading (black_panel_lua.cpp,
// loading_lua.cpp). RegisterLoadingScreenLua runs all three.
void RegisterUILoadingLua(engine::LuaState& lua);
void RegisterBlackPanelLua(engine::LuaState& lua);
void RegisterLoadingLua(engine::LuaState& lua);
void RegisterLoadingScreenLua(engine::LuaState& lua);
