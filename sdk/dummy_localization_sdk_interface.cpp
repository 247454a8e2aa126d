/*
 * Forwards each operation to a static Java method, passing arguments in order and handing back the
 * result uninterpreted. The method names are strings resolved at run time, so a misspelt or
 * renamed one compiles and fails only when called. The two meta-data getters differ: they share
 * ReadMeta, which first fetches an object and then calls an instance method on it.
 */
#include "sdk/dummy_localization_sdk_interface.h"

#include "engine/platform/java.h"
#include "shell/base/my_debugger.h"

namespace vunsdk {

using engine::Java;
using engine::JavaObject;

namespace {

constexpr const char* kSdk = DummyLocalizationSdkInterface::kSdkClass;

// The meta-data object, then `read` on it; a Java failure is logged and answers `fallback`.
template <class R>
R ReadMeta(const std::string& method, const std::string& key, R fallback) {
  try {
    // Fetched anew for every read; nothing is cached between calls.
    JavaObject meta = Java::CallStatic<JavaObject>(DummyLocalizationSdkInterface::kConfigClass, "GetMetaData");
    // Absent meta-data gives the fallback without a log entry.
    if (meta.isNull()) return fallback;
    return Java::Call<R>(meta, method, key);
  } catch (const engine::JavaException& e) {
    MyDebugger::LogError(e.stackTrace().empty() ? e.what() : e.stackTrace());
    return fallback;
  }
}

}  // namespace

void DummyLocalizationSdkInterface::SetListener(const std::string& listenerName) {
  Java::CallStatic<void>(kSdk, "SetListener", listenerName);
}
void DummyLocalizationSdkInterface::InitSdk() { Java::CallStatic<void>(kSdk, "initThirdSdk"); }
int DummyLocalizationSdkInterface::Login() { return Java::CallStatic<int32_t>(kSdk, "doSdkLogin"); }
bool DummyLocalizationSdkInterface::SupportSwitchAccount() {
  return Java::CallStatic<bool>(kSdk, "supportSwitchAccount");
}
void DummyLocalizationSdkInterface::GameToPlatformLogout() { Java::CallStatic<void>(kSdk, "GameToPlatformLogout"); }

// Arguments are positional, and four of them are strings: swapping two still compiles but sends
// the wrong values.
void DummyLocalizationSdkInterface::Pay(const std::string& itemID, const std::string& itemName,
                                        const std::string& callbackUrl, int num, float money,
                                        const std::string& extData) {
  // int32_t matches Java's 32-bit int, and the braces make the compiler reject a narrowing
  // conversion.
  Java::CallStatic<void>(kSdk, "doSdkPay", itemID, itemName, callbackUrl, int32_t{num}, money, extData);
}

int DummyLocalizationSdkInterface::ExitGame() { return Java::CallStatic<int32_t>(kSdk, "ExitGame"); }
std::string DummyLocalizationSdkInterface::GetChannelName() {
  return Java::CallStatic<std::string>(kSdk, "getChannelName");
}
std::string DummyLocalizationSdkInterface::GetChannelId() {
  return Java::CallStatic<std::string>(kSdk, "getChannelId");
}
std::string DummyLocalizationSdkInterface::GetUpdateUrl() {
  return Java::CallStatic<std::string>(kSdk, "getUpdateUrl");
}

std::string DummyLocalizationSdkInterface::GetMetaString(const std::string& keyName) {
  // R is spelled out because the "" fallback would otherwise deduce it as const char*.
  return ReadMeta<std::string>("getString", keyName, "");
}
int DummyLocalizationSdkInterface::GetMetaInt(const std::string& keyName) {
  // A stored 0 and a missing value look the same to the caller.
  return ReadMeta<int32_t>("getInt", keyName, 0);
}

int DummyLocalizationSdkInterface::GetIsAdult() { return Java::CallStatic<int32_t>(kSdk, "IsAdult"); }
void DummyLocalizationSdkInterface::DealMessage(int type, const std::string& mess) {
  Java::CallStatic<void>(kSdk, "DealMessage", int32_t{type}, mess);
}
void DummyLocalizationSdkInterface::AnalyzeAction(const std::string& action, const std::string& param) {
  Java::CallStatic<void>(kSdk, "AnalyzeAction", action, param);
}
// The Java method has a different name from the C++ one; keep the string when renaming either.
bool DummyLocalizationSdkInterface::AndroidIsLiuHai() { return Java::CallStatic<bool>(kSdk, "IsAdapterScreen"); }
std::string DummyLocalizationSdkInterface::GetPhoneIMEI() {
  return Java::CallStatic<std::string>(kSdk, "getPhoneIMEI");
}

}  // namespace vunsdk
