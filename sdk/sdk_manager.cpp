/*
 * Turns script requests into calls on the VunSdkImp singleton. Pay and Commit split a '|'
 * separated string and forward its fields; the other operations mostly pass their arguments
 * through, some only after a platform or channel test. Share and SaveImage run one coroutine
 * between them, guarded by isProcessing, which ends only once isFocus is true.
 */
#include "sdk/sdk_manager.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/platform/application.h"
#include "sdk/sdk_screenshot.h"
#include "sdk/sdk_script.h"
#include "sdk/vun_sdk_imp.h"

using vunsdk::VunSdkImp;

namespace {

bool OnWindows() { return Util::platform() == "windows"; }

// Empty fields count: "a||b" gives "a", "" and "b", and an empty string gives one empty field.
// Extra fields are no error; the callers read only the first `need`.
std::vector<std::string> Fields(const std::string& data, size_t need, const char* op) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = data.find('|', start);
    out.push_back(data.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (out.size() < need)
    throw std::invalid_argument(std::string(op) + ": expected " + std::to_string(need) +
                                " fields separated by '|', got " + std::to_string(out.size()) + " in '" + data + "'");
  return out;
}

int Integer(const std::string& text, const char* what, const char* op) {
  int v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars takes a leading "-" but not a "+", so the plus is skipped by hand.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // b == e catches "" and a lone "+"; ec catches overflow such as "3000000000"; p != e catches a
  // tail, as in "12.5", where parsing stops at the point.
  if (b == e || ec != std::errc() || p != e)
    throw std::invalid_argument(std::string(op) + ": " + what + " '" + text + "' is not an integer");
  return v;
}

}  // namespace

void SDKManager::InitSdk() {
  if (!OnWindows()) VunSdkImp::Instance().InitSdk();
}

void SDKManager::Login() {
  engine::Log::Info("sdkmanager login");
  VunSdkImp::Instance().Login();
}

void SDKManager::Logout() { VunSdkImp::Instance().GameToPlatformLogout(); }

void SDKManager::Exit() {
  // For channel "none" the short-circuit means the platform is never asked.
  if (QvUtil::GetChannelName() == "none" || !VunSdkImp::Instance().ExitGame())
    vunsdk::CallMethod("PlatformSdk", "ExitPanel");
}

void SDKManager::ExitGame() { engine::Application::Quit(); }

void SDKManager::Pay(const std::string& strData) {
  // Logged before parsing, so a string that is then rejected can still be found in the log.
  engine::Log::Info("Pay数据:" + strData);
  std::vector<std::string> f = Fields(strData, 6, "Pay");
  int count = Integer(f[3], "count", "Pay");
  int money = Integer(f[4], "money", "Pay");
  VunSdkImp::Instance().Pay(f[0], f[1], f[2], count, static_cast<float>(money), f[5]);
}

void SDKManager::Commit(const std::string& strData) {
  engine::Log::Info("Commit提交的数据:" + strData);
  // Returns before the split, so on "windows" malformed data raises nothing.
  if (OnWindows()) return;
  std::vector<std::string> f = Fields(strData, 8, "Commit");
  VunSdkImp& sdk = VunSdkImp::Instance();
  // The fields are regrouped: "Hero|7|100|3|East|1|20|500" sends Hero, 7, 100, 1, 20 as the role,
  // 3 and East as the area, and 500 as the gold.
  sdk.SetRoleInfo(f[0], f[1], f[2], f[5], f[6]);
  sdk.SetAreaInfo(f[3], f[4]);
  sdk.SetGold(f[7]);
}

std::string SDKManager::GetMetaString(const std::string& keyName) {
  return OnWindows() ? "" : VunSdkImp::Instance().GetMetaString(keyName);
}

std::string SDKManager::GetMetaInt(const std::string& keyName) {
  // Returning text lets "windows" answer "", which differs from a real "0".
  return OnWindows() ? "" : std::to_string(VunSdkImp::Instance().GetMetaInt(keyName));
}

void SDKManager::analyzeLogin(const std::string& account, bool first) {
  // A first login sends two actions, "register" and then "login".
  if (first) VunSdkImp::Instance().AnalyzeAction("register", account);
  VunSdkImp::Instance().AnalyzeAction("login", account);
}

void SDKManager::analyzePay(const std::string&, const std::string& amount, bool succ) {
  if (succ) VunSdkImp::Instance().AnalyzeAction("pay", amount);
}

void SDKManager::analyzeLevelUp(const std::string& level, const std::string& token) {
  VunSdkImp& sdk = VunSdkImp::Instance();
  // Level and gold are stored first, so the adaptor already has the new values when "levelup" is
  // sent.
  sdk.SetRoleLevel(level);
  sdk.SetGold(token);
  sdk.AnalyzeAction("levelup", level);
}

void SDKManager::analyzeOther(const std::string& action, const std::string& param) {
  if (!OnWindows()) VunSdkImp::Instance().AnalyzeAction(action, param);
}

void SDKManager::analyzeShuShu(const std::string& action, const std::string& param) {
  VunSdkImp::Instance().AnalyzeAction(action, param);
}

// The SDK is asked only on "android"; elsewhere the answer is false.
bool SDKManager::androidIsLiuHai() { return Util::platform() == "android" && VunSdkImp::Instance().AndroidIsLiuHai(); }

std::string SDKManager::GetPhoneIMEI() { return VunSdkImp::Instance().GetPhoneIMEI(); }

int SDKManager::IsAdult() { return QvUtil::GetChannelName() != "none" ? VunSdkImp::Instance().GetIsAdult() : 0; }

void SDKManager::Share() {
  // Share and SaveImage test the same flag, so either one blocks the other.
  if (!isProcessing) StartCoroutine(ScreenshotTask(true));
}

void SDKManager::SaveImage() {
  if (!isProcessing) StartCoroutine(ScreenshotTask(false));
}

void SDKManager::OnGameManagerCreated() {
  // Must come first: the funnel step below already sends its action through the adaptor.
  VunSdkImp::Instance().Init();
  StartUpFunnel("event_startup");
}

void SDKManager::StartUpFunnel(std::string_view param) { analyzeShuShu("shushu", std::string(param)); }

void SDKManager::Awake() {
  // Focus callbacks report changes only, so the starting value is read here; without a current
  // player the default of true stays.
  if (engine::Player* p = engine::Player::Current()) isFocus = p->focused();
}

void SDKManager::Start() { engine::Log::Info("SDKManager Start"); }

void SDKManager::OnApplicationFocus(bool focused) { isFocus = focused; }

engine::Task SDKManager::ScreenshotTask(bool share) {
  isProcessing = true;
  engine::WaitForEndOfFrame end;
  // Waits until the frame is finished, so the screenshot is taken of a complete picture.
  co_await end;
  if (vunsdk::SendScreenshotToPlatform(share)) {
    // Gives a focus loss caused by the platform time to arrive; tested at once, isFocus could
    // still be true and the task would end too early. Skipped when the send fails.
    engine::WaitForSeconds settle(0.2f);
    co_await settle;
  }
  engine::WaitUntil focus([this] { return isFocus; });
  co_await focus;
  // Cleared last, so no new screenshot starts until focus is back.
  isProcessing = false;
}
