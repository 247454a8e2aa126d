/*
 * Drives the loading screen: text messages about extraction, update and module loading become
 * tips, a progress bar and a message box. During a download, UpdateStart sets the total, then
 * UpdateProgress and UpdateDownload change only the shared counters and strings, and Update draws
 * from those on each frame. UpdateFinish stops that drawing and starts the asset loader, whose
 * callback tells the game manager that the resources are ready. A message box leads back to the
 * game manager through its retry or confirm button. Awake relies on the hooks, so they have to be
 * connected before the screen is created.
 */
#include "shell/update/ui_loading.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "assets/qv_asset_cache_mgr.h"
#include "data/qv_util.h"
#include "data/util.h"
#include "engine/assets/resources.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "sdk/sdk_manager.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/update/game_manager.h"
#include "ui/ui_manager.h"

using engine::Vector2;
using engine::Vector3;

namespace {

// Guards the values that cannot be a single atomic: the speed text, and the file comparison with the
// addition it decides.
std::mutex progressMu;
std::string downspeed = "0 Mb/s";
// The file most recently added to the total; UpdateDownload compares against it so that a repeated
// report of the same file is not counted twice.
std::string lastFile;

// The parts are views into `s` and live only as long as its text. Empty parts are kept, so "a||b"
// gives three and an empty text gives one empty part; parts[0] therefore exists for every input.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    size_t next = s.find(sep, at);
    parts.push_back(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The whole text must be the number: " +5 " reads as 5, while "12kb" is refused although `out`
// already holds 12 by then. Use `out` only after a true result.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
  s = Trim(s);
  // from_chars accepts a minus sign but no leading plus, so the plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars also reads "inf" and "nan" for floating types; the finite check keeps them out of
  // the progress arithmetic.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() &&
         (!std::is_floating_point_v<T> || std::isfinite(out));
}

[[noreturn]] void Malformed(const char* op, std::string_view text, const char* want) {
  throw std::invalid_argument(std::string("UILoading.") + op + ": \"" + std::string(text) + "\" is not " + want);
}

// Two numbers separated by ",".
template <class T>
std::pair<T, T> ParsePair(const char* op, std::string_view text) {
  // Parts after the second are ignored: "1,2,3" gives 1 and 2.
  std::vector<std::string_view> parts = Split(text, ',');
  T a{}, b{};
  if (parts.size() < 2 || !ParseNumber(parts[0], a) || !ParseNumber(parts[1], b))
    Malformed(op, text, "two numbers separated by \",\"");
  return {a, b};
}

// The game manager's neighbours, through its hooks where a test or host installed one.
void Analyze(const char* param) {
  if (GameManager::Hooks().analyze) {
    GameManager::Hooks().analyze("shushu", param);
  } else {
    SDKManager::analyzeShuShu("shushu", param);
  }
}

// A missing child is logged and returned as null instead of stopping the screen, which is why the
// methods below test each widget before using it.
template <class T>
T* FindChild(engine::Transform* root, const char* path, const char* kind) {
  engine::Transform* t = root->Find(path);
  T* c = t ? t->gameObject()->GetComponent<T>() : nullptr;
  if (!c) engine::Log::Error(std::string("UILoading: the template has no \"") + path + "\" " + kind);
  return c;
}

constexpr const char* kExtractTips = "正在释放资源，该过程不会消耗流量，请玩家耐心等待！";
constexpr const char* kModuleTips = "正在加载模块，该过程不会消耗流量，请玩家耐心等待！";

}  // namespace

LoadingScreenHooks& UILoading::Hooks() {
  static LoadingScreenHooks hooks;
  return hooks;
}

LoadingScreenObserver& UILoading::Observer() {
  static LoadingScreenObserver observer;
  return observer;
}

// The hooks are cleared too, so they must be connected again before another screen awakes.
void UILoading::ResetState() {
  Hooks() = {};
  Observer() = {};
  set_Instance(nullptr);
  m_downloadSize = 0;
  m_alreadyDown = 0;
  m_currFileDown = 0;
  m_updateing = false;
  m_updateAsset = false;
  m_curUpdate = 0;
  std::lock_guard lock(progressMu);
  downspeed = "0 Mb/s";
  lastFile.clear();
}

// Returns a copy taken under the lock, so Update can format it while UpdateProgress replaces the
// original.
std::string UILoading::m_downspeed() {
  std::lock_guard lock(progressMu);
  return downspeed;
}

std::string UILoading::lastDownFileName() {
  std::lock_guard lock(progressMu);
  return lastFile;
}

// ---- creation ----

void UILoading::Awake() {
  RecordSingleton();
  {
    // One loading screen per run; a new one starts without a counted file.
    std::lock_guard lock(progressMu);
    lastFile.clear();
  }
  // The order matters: the UI manager is initialised before its root is asked for, and the screen
  // is stretched only once it has its final parent.
  if (Hooks().initUi) Hooks().initUi();
  if (Hooks().getSubRoot) transform()->SetParent(Hooks().getSubRoot("UIFixedRoot"));
  StretchOverParent();
  // Must run before HookButtons and the version text, which use the pointers found here.
  FindChildren();
  HookButtons();
  if (version_) version_->set_text("ver:" + Util::getAppVersion());
  Analyze("event_start_loading_ui");
}

// Anchors at the two opposite corners tie the rectangle to its parent's size, and the offsets then
// pull the edges inwards. An AdpScreen result of (40, 0) gives offsets (40, 0) and (-40, 0): 40
// units free at the left and right, none at the top and bottom.
void UILoading::StretchOverParent() {
  engine::RectTransform* rt = engine::AsRect(transform());
  if (!rt) {
    engine::Log::Error("UILoading: the template root has no RectTransform");
    return;
  }
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({1, 1});
  rt->set_sizeDelta({0, 0});
  rt->set_localPosition({0, 0, 0});
  rt->set_localScale({1, 1, 1});
  Vector2 v = QvUtil::AdpScreen();
  rt->set_offsetMin({v.x, v.y});
  rt->set_offsetMax({-v.x, -v.y});
}

void UILoading::FindChildren() {
  engine::Transform* root = transform();
  bg_ = FindChild<engine::Image>(root, "bg", "Image");
  engine::Transform* area = root->Find("progress");
  progress_ = area ? area->gameObject() : nullptr;
  if (!area) engine::Log::Error("UILoading: the template has no \"progress\" object");
  tips_ = FindChild<engine::Text>(root, "progress/Tips", "Text");
  bar_ = FindChild<engine::Image>(root, "progress/progress", "Image");
  glow_ = FindChild<engine::RectTransform>(root, "progress/progress/efftct", "RectTransform");
  percent_ = FindChild<engine::Text>(root, "progress/progress/Image/Text", "Text");
  engine::Transform* box = root->Find("MessageBox");
  messageBox_ = box ? box->gameObject() : nullptr;
  if (!box) engine::Log::Error("UILoading: the template has no \"MessageBox\" object");
  messageText_ = FindChild<engine::Text>(root, "MessageBox/Info/Text", "Text");
  retry_ = FindChild<engine::Button>(root, "MessageBox/Info/Button", "Button");
  confirm_ = FindChild<engine::Button>(root, "MessageBox/Info/Start", "Button");
  version_ = FindChild<engine::Text>(root, "version", "Text");
}

void UILoading::HookButtons() {
  // The listeners keep a Ref instead of a bare `this` and query it after the manager call, so a
  // screen that is gone by then is not touched.
  engine::Ref<UILoading> self(this);
  auto gameManager = [] { return AppFacade::Instance().GetManager<GameManager>(ManagerName::Game); };
  if (retry_)
    retry_->onClick.AddListener([self, gameManager] {
      if (GameManager* gm = gameManager()) gm->ResetUpdate();
      if (UILoading* me = self.get()) me->HideMessage();
    });
  if (confirm_)
    confirm_->onClick.AddListener([self, gameManager] {
      if (GameManager* gm = gameManager()) gm->GotoUpdate();
      if (UILoading* me = self.get()) me->HideMessage();
    });
}

void UILoading::Start() {
  engine::Ref<engine::Image> bg = bg_;
  // The callback holds its own Ref to the image and tests it, since the image may be gone when the
  // sprite arrives. Without a sprite the template's picture stays.
  QvAssetCacheMgr::Instance().LoadByIO("zzq_loading.png", [bg](const std::shared_ptr<engine::Sprite>& sprite) {
    if (sprite && bg) bg->set_sprite(sprite);
  });
}

// Returns true only if the button was really pressed. activeInHierarchy also covers the parents,
// so a closed message box refuses the press even when the button itself is switched on.
bool UILoading::PressConfirm() {
  UILoading* me = Instance();
  if (!me || !me->confirm_ || !me->confirm_->gameObject()->activeInHierarchy()) return false;
  me->confirm_->Press();
  return true;
}

bool UILoading::PressRetry() {
  UILoading* me = Instance();
  if (!me || !me->retry_ || !me->retry_->gameObject()->activeInHierarchy()) return false;
  me->retry_->Press();
  return true;
}

// ---- views ----

void UILoading::SetTips(const std::string& text) {
  // Update calls this on every frame of a download; leaving early on an unchanged text means the
  // observer hears only real changes.
  if (!tips_ || tips_->text() == text) return;
  tips_->set_text(text);
  if (Observer().tips) Observer().tips(text);
}

void UILoading::SetPercent(const std::string& text) {
  if (percent_) percent_->set_text(text);
  ReportProgress();
}

void UILoading::SetFill(float p) {
  if (bar_) bar_->set_fillAmount(p);
  ReportProgress();
}

void UILoading::SetGlow(float p) {
  if (glow_) glow_->set_localPosition({p * kGlowLength, 0, 0});
}

// `p` is a fraction: 0.256 fills about a quarter of the bar and reads "25.60%". Fill and text are
// reported separately, so going from 0.25 to 0.5 the observer hears 0.5 with "25.00%" first, then
// 0.5 with "50.00%".
void UILoading::ShowProgress(float p) {
  SetFill(p);
  SetGlow(p);
  SetPercent(engine::FormatNumber(p * 100, "0.00") + "%");
}

// Reads the values back from the widgets and drops a pair equal to the last one reported. A
// missing bar counts as 0 and a missing text as empty.
void UILoading::ReportProgress() {
  float fill = bar_ ? bar_->fillAmount() : 0;
  std::string text = percent_ ? percent_->text() : std::string();
  if (fill == reportedFill_ && text == reportedPercent_) return;
  reportedFill_ = fill;
  reportedPercent_ = text;
  if (Observer().progress) Observer().progress(fill, text);
}

// Exactly one of the two buttons is switched on: retry for failures, confirm for the question
// whether to download.
void UILoading::ShowMessage(const std::string& text, bool retry) {
  if (messageText_) messageText_->set_text(text);
  if (retry_) retry_->gameObject()->SetActive(retry);
  if (confirm_) confirm_->gameObject()->SetActive(!retry);
  if (messageBox_) messageBox_->SetActive(true);
  if (Observer().message) Observer().message(text);
}

void UILoading::HideMessage() {
  if (messageBox_) messageBox_->SetActive(false);
}

void UILoading::Update() {
  // m_alreadyDown grows only when a file is finished, so the bar moves in steps of whole files.
  // With 512.7 of 2048 KB counted, the floor gives 512 and the bar shows "25.00%".
  if (m_updateing) {
    float done = std::floor(m_alreadyDown.load());
    float total = m_downloadSize;
    // A total under 1 KB rounds to 0: the bar shows full rather than dividing by zero.
    ShowProgress(total > 0 ? done / total : 1.0f);
    SetTips(engine::Format("正在更新...{0}kb/{1}kb,下载速度{2}", done, total, m_downspeed()));
  }
  if (m_updateAsset) {
    // UpdateAsset sets the total to 100, so an m_curUpdate of 40 shows as "40.00%". If both flags
    // are up, this block draws last and its values stay.
    float total = m_downloadSize;
    ShowProgress(total > 0 ? m_curUpdate / total : 1.0f);
    SetTips("正在加载...");
  }
}

// ---- operations ----

void UILoading::HideProgress(bool show) {
  // The argument is the new visible state: true shows the progress area, false hides it.
  if (progress_) progress_->SetActive(show);
}

void UILoading::OnExtractStart(std::string_view) { SetTips("开始释放资源，该过程不会消耗流量，请玩家耐心等待！"); }

void UILoading::OnExtractProgress(std::string_view text) {
  // "3,12" shows "25.00%". Malformed text throws here, before the tip or the bar has changed.
  auto [i, n] = ParsePair<int64_t>("OnExtractProgress", text);
  SetTips(kExtractTips);
  ShowProgress(static_cast<float>(i) / static_cast<float>(n));
}

void UILoading::OnExtractFinish(std::string_view) { SetTips("资源释放完毕！"); }

void UILoading::OnLoadingStart(std::string_view) {
  SetTips(kModuleTips);
  SetFill(0);
}

// Moves the bar and the glow but leaves the percent text alone, unlike extraction.
void UILoading::OnLoadingProgress(std::string_view text) {
  auto [a, b] = ParsePair<float>("OnLoadingProgress", text);
  SetTips(kModuleTips);
  SetFill(a / b);
  SetGlow(a / b);
}

void UILoading::OnLoadingFinish(std::string_view) {
  SetTips("进入游戏！");
  Hide();
}

// Destroys the game object rather than deactivating it, so this screen cannot be shown again.
void UILoading::Hide() {
  Analyze("event_end_loading_ui");
  engine::Destroy(gameObject());
  engine::Resources::UnloadUnusedAssets();
}

void UILoading::UpdateCheck(std::string_view) { SetTips("正在检查更新！"); }

void UILoading::UpdateStart(std::string_view text) {
  std::vector<std::string_view> parts = Split(text, '|');
  int64_t files = 0, bytes = 0;
  if (parts.size() < 2 || !ParseNumber(parts[0], files) || !ParseNumber(parts[1], bytes) || bytes < 0)
    Malformed("UpdateStart", text, "a file count and a byte total separated by \"|\"");
  // Whole kilobytes, rounded down: "3|2097152" gives 2048, and 1023 bytes give 0, which Update
  // handles. The file count is only checked for being a number.
  m_downloadSize = static_cast<float>(bytes / 1024);
  m_alreadyDown = 0;
  SetFill(0);
  // Raised last, because Update divides by the total as soon as it sees the flag.
  m_updateing = true;
}

void UILoading::UpdateAsset(std::string_view) {
  // Replaces the kilobyte total of the download, as both phases share this field.
  m_downloadSize = 100;
  m_alreadyDown = 0;
  m_curUpdate = 0;
  SetFill(0);
  SetTips("正在加载...");
  m_updateAsset = true;
}

void UILoading::UpdateAssetFinish() { m_updateAsset = false; }

// The text is in megabytes: "12.5" is shown as 12.50MB, with the confirm button.
void UILoading::UpdateAsk(std::string_view size) {
  float mb = 0;
  if (!ParseNumber(size, mb)) Malformed("UpdateAsk", size, "a number of megabytes");
  ShowMessage(engine::Format("需要更新{0:f2}MB数据才可以进入游戏，请确认下载。", mb), false);
}

// The kilobytes replace the previous figure instead of adding to it: reports of 300 and then 512
// leave 512, which UpdateDownload adds once. Parsing comes first, so malformed text changes
// nothing.
void UILoading::UpdateProgress(std::string_view text) {
  std::vector<std::string_view> parts = Split(text, '|');
  float kb = 0;
  if (parts.size() < 3 || !ParseNumber(parts[0], kb))
    Malformed("UpdateProgress", text, "kilobytes, file and speed separated by \"|\"");
  {
    std::lock_guard lock(progressMu);
    downspeed = std::string(parts[2]);
  }
  m_currFileDown = kb;
}

// The comparison and the addition share one lock; otherwise two reports of the same file could
// both pass the test and count it twice. Only the latest name is remembered.
void UILoading::UpdateDownload(std::string_view file) {
  std::lock_guard lock(progressMu);
  if (file == lastFile) return;
  m_alreadyDown.fetch_add(m_currFileDown);
  lastFile = std::string(file);
}

// The first two cases match anywhere in the text, while "Error" must be the whole text. Other
// non-empty texts leave the screen as it is.
void UILoading::UpdateFailure(std::string_view text) {
  if (text.find("unreachable") != std::string_view::npos) {
    ShowMessage("连接服务器失败，请检查当前网络状态。（1）", true);
  } else if (text.find("Timed out") != std::string_view::npos) {
    ShowMessage("连接服务器失败，请检查当前网络状态。（2）", true);
  } else if (text == "Error") {
    ShowMessage("连接服务器失败，请检查当前网络状态。（3）", true);
  } else if (text.empty()) {
    // The server could not be asked: the update is skipped and the client goes on with what it has.
    SetTips("更新完成");
    StartAssetInit();
  }
}

// "NOT" clears the percent text, while other texts show a full 100.00%. In both cases the flag is
// lowered before drawing, so the next Update does not overwrite the final state, and the asset
// loader starts.
void UILoading::UpdateFinish(std::string_view text) {
  if (text == "NOT") {
    m_updateing = false;
    SetFill(1);
    SetPercent("");
    SetTips("检查更新完毕，准备进入游戏。");
  } else {
    // Lifts the count to the total first, so an Update that still sees the flag draws a full bar.
    m_alreadyDown = m_downloadSize.load();
    m_updateing = false;
    SetFill(1);
    SetGlow(1);
    SetPercent(engine::FormatNumber(100.0f, "0.00") + "%");
    SetTips("更新完成，准备进入游戏。");
  }
  StartAssetInit();
}

void UILoading::StartAssetInit() {
  // Captures nothing from the screen and looks up the game manager only when the loader calls it.
  auto scriptStart = [] {
    if (GameManager* gm = AppFacade::Instance().GetManager<GameManager>(ManagerName::Game)) gm->OnResourceInited();
  };
  if (GameManager::Hooks().assetInitialize) {
    StartCoroutine(GameManager::Hooks().assetInitialize(scriptStart));
    return;
  }
  QvILoadAsset* loader = QvAssetCacheMgr::AssetMgr();
  if (!loader) {
    engine::Log::Error("UILoading: no asset loader is installed (QvAssetCacheMgr.AssetMgr); the scripts cannot start");
    return;
  }
  StartCoroutine(loader->Initialize(scriptStart));
}

// Call this before the screen awakes. The manager is looked up on each call, so it may be
// registered later than this; without one, initialisation is skipped and the root is null.
void ConnectLoadingScreenToUIManager() {
  auto manager = [] { return AppFacade::Instance().GetManager<UIManager>(ManagerName::UI); };
  UILoading::Hooks().initUi = [manager] {
    if (UIManager* m = manager()) m->Init();
  };
  UILoading::Hooks().getSubRoot = [manager](std::string_view name) -> engine::Transform* {
    UIManager* m = manager();
    return m ? m->getSubRoot(name) : nullptr;
  };
}
