// DummyLocalizationSdkInterface: the platform SDK's Java interface, one static Java call per operation.
//
// Every call opens and releases its own class handle (engine/platform/java.h). Java exceptions
// propagate to the caller, except in the two meta-data reads, which log the stack trace to the client
// log and answer empty text or 0. Stateless; main thread only.
#pragma once
#include <string>

namespace vunsdk {

class DummyLocalizationSdkInterface {
 public:
  static constexpr const char* kSdkClass = "com.zorvik.platform.PlatformInterface";
  static constexpr const char* kConfigClass = "com.zorvik.platform.PlatformConfig";

  std::string GetJavaSdkClassName() const { return kSdkClass; }

  void SetListener(const std::string& listenerName);
  void InitSdk();
  int Login();  // "doSdkLogin"'s int
  bool SupportSwitchAccount();
  void GameToPlatformLogout();
  void Pay(const std::string& itemID, const std::string& itemName, const std::string& callbackUrl, int num, float money,
           const std::string& extData);
  int ExitGame();
  std::string GetChannelName();
  std::string GetChannelId();
  std::string GetUpdateUrl();
  // "GetMetaData" of the config class, then "getString" / "getInt" on it; "" / 0 without meta-data.
  std::string GetMetaString(const std::string& keyName);
  int GetMetaInt(const std::string& keyName);
  int GetIsAdult();
  void DealMessage(int type, const std::string& mess);
  void AnalyzeAction(const std::string& action, const std::string& param);
  bool AndroidIsLiuHai();
  std::string GetPhoneIMEI();
};

}  // namespace vunsdk
