// SDKManager: the scripts' front to the phone platform's SDK. Checks the platform, adapts the
// arguments and forwards to VunSdkImp; asynchronous results come back through VunSdkListener.
//
// A manager component on the manager host object (registered as "SDKManager"), so it also sees the
// application's focus changes. Platform names are Util.platform()'s; on "windows" the checked
// operations answer their defaults. Bad script data (Pay / Commit with too few fields, a count or
// money that is not an integer) raises std::invalid_argument and sends nothing to the platform;
// Java failures propagate as engine::JavaException.
// Main thread only.
#pragma once
#include <string>
#include <string_view>

#include "shell/base/base.h"

class SDKManager : public Manager {
 public:
  // A screenshot task is running; another one is refused.
  bool isProcessing = false;
  // The application has focus (every focus change updates it).
  bool isFocus = true;

  static void InitSdk();
  static void Login();
  static void Logout();
  // The platform's exit dialog, or the game's own (PlatformSdk.ExitPanel) for channel "none" or when
  // the platform does not take it.
  static void Exit();
  static void ExitGame();
  // "item ID|item name|callback URL|count|money|extra data", on every platform.
  static void Pay(const std::string& strData);
  // "role name|role ID|creation time|area ID|area name|gender|level|gold"; only logged on "windows".
  static void Commit(const std::string& strData);
  std::string GetMetaString(const std::string& keyName);
  std::string GetMetaInt(const std::string& keyName);  // the integer in decimal
  static void analyzeLogin(const std::string& account, bool first);
  static void analyzePay(const std::string& order, const std::string& amount, bool succ);
  static void analyzeLevelUp(const std::string& level, const std::string& token);
  static void analyzeOther(const std::string& action, const std::string& param);
  static void analyzeShuShu(const std::string& action, const std::string& param);
  static bool androidIsLiuHai();
  static std::string GetPhoneIMEI();
  static int IsAdult();
  // Screenshot to "screenshot.png" in the persistent data directory, then shared (Share) or only
  // decoded for the gallery (SaveImage). Ignored while one runs.
  void Share();
  void SaveImage();

  // The game manager's creation step, first two steps: the adaptor's Init, then "event_startup".
  static void OnGameManagerCreated();
  // One step of the start-up funnel: analytics action "shushu" with `param`.
  static void StartUpFunnel(std::string_view param);

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationFocus(bool focused) override;

 private:
  engine::Task ScreenshotTask(bool share);
};
