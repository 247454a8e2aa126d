// VunSdkImp: the one process-wide front to the platform SDK (login, payment, exit dialog, role data,
// analytics, device queries), over the Java interface once Init made it.
//
// Without the Java interface (before Init, or on a desktop build where there is no Java bridge) every
// operation logs "m_sdkLocalizationInterface is null" to the client log and answers its default.
// Java exceptions propagate to the caller (the meta-data reads swallow theirs). QvUtil reads the
// channel data through the QvSdkChannel side. Lifetime: created on first use, kept for the process.
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "data/qv_util.h"
#include "sdk/dummy_localization_sdk_interface.h"

namespace vunsdk {

// Deal-message codes: the platform's key for each value DealMessage passes.
enum PLATFORM_DEAL_TYPE {
  PDTSetAreaID = 1,
  PDTSetAreaName = 2,
  PDTSetRoleID = 3,
  PDTSetRoleName = 4,
  PDTSetRoleLevel = 5,
  PDTSetRoleJob = 6,
  PDTSetGold = 7,
  PDTSetYuan = 8,
  PDTSetCorpName = 9,
  PDTSetFightVal = 10,
  PDTCreateRole = 11,
  PDTEnterGame = 12,
  PDTUserCenter = 13,
  PDTSetVipLevel = 14,
  PDTSetRoleCreateTime = 15,
  PDTExitGame = 16,
  PDTSetPayUrl = 17,
  PDTChargeSuccess = 18,
  PDTSetGender = 19,
};

class VunSdkImp : public QvSdkChannel {
 public:
  static constexpr const char* kListenerName = "VunSDKListener";

  static VunSdkImp& Instance();

  // Makes the Java interface (when there is a Java bridge), the listener object "VunSDKListener"
  // (kept across scene loads) and tells the platform the listener's name. A second Init makes a second
  // listener object.
  void Init();
  // Drops the Java interface (tests, shutdown).
  void Reset() { m_sdkLocalizationInterface.reset(); }
  bool HasInterface() const { return m_sdkLocalizationInterface != nullptr; }

  void SetListener(const std::string& listenerName);
  void InitSdk();
  bool Login();  // the platform's answer is not 0
  bool SupportSwitchAccount();
  void GameToPlatformLogout();
  void Pay(const std::string& itemID, const std::string& itemName, const std::string& callbackUrl, int num, float money,
           const std::string& extData);
  bool ExitGame();                        // true once the platform's exit dialog was asked for
  std::string GetChannelName() override;  // default "none"
  std::string GetChannelId() override;    // default "0"
  std::string GetUpdateUrl() override;    // default QvUtil::DefaultUpdateUrl()
  std::string GetMetaString(const std::string& keyName);
  int GetMetaInt(const std::string& keyName) override;
  int GetIsAdult();
  void DealMessage(int type, const std::string& mess);
  void AnalyzeAction(const std::string& action, const std::string& param);
  bool AndroidIsLiuHai();
  std::string GetPhoneIMEI();

  // DealMessage sequences, in the order the platform expects them.
  void SetAreaInfo(const std::string& areaID, const std::string& areaName);
  void SetRoleInfo(const std::string& roleName, const std::string& roleID, const std::string& roleCreateTime,
                   const std::string& gender, const std::string& level);
  void SetRoleJob(const std::string& roleJob);
  void SetRoleLevel(const std::string& level);
  void SetGameCorpName(const std::string& corpName);
  void SetFightVal(long long fightVal);
  void SetYuan(const std::string& yuan);
  void SetGold(const std::string& gold);

 private:
  VunSdkImp() = default;
  // The interface, or none after logging that it is missing.
  DummyLocalizationSdkInterface* Bridge();

  std::unique_ptr<DummyLocalizationSdkInterface> m_sdkLocalizationInterface;
};

}  // namespace vunsdk
