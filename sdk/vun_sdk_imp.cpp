/*
 * Forwards each SDK request to the Java-side interface, or answers a fixed default when there is
 * none. Requests fetch the interface through Bridge, which logs its absence, so the null case is
 * handled in one pattern throughout. Init has to run before requests can reach the platform. The
 * role and area setters are built on DealMessage, which sends one numbered text value at a time.
 */
#include "sdk/vun_sdk_imp.h"

#include "engine/core/game_object.h"
#include "engine/platform/java.h"
#include "sdk/sdk_types.h"
#include "sdk/vun_sdk_listener.h"
#include "shell/base/my_debugger.h"

namespace vunsdk {

// The initializer lambda runs once, so the channel is registered with QvUtil before the first
// caller gets the reference, and later calls only return it.
VunSdkImp& VunSdkImp::Instance() {
  static VunSdkImp* const instance = [] {
    static VunSdkImp made;
    QvUtil::SetSdkChannel(&made);  // QvUtil reads the channel data through the adaptor
    return &made;
  }();
  return *instance;
}

// The pointer is owned by the member and becomes invalid after Reset, so callers use it at once
// and do not keep it.
DummyLocalizationSdkInterface* VunSdkImp::Bridge() {
  if (!m_sdkLocalizationInterface) MyDebugger::Log("m_sdkLocalizationInterface is null");
  return m_sdkLocalizationInterface.get();
}

// The order matters: types are registered before the listener component is added, and the
// interface exists before SetListener, which would otherwise only log and drop the name. Without a
// Java bridge the listener object is still created.
void VunSdkImp::Init() {
  RegisterSdkTypes();
  if (engine::Java::Available()) m_sdkLocalizationInterface = std::make_unique<DummyLocalizationSdkInterface>();
  engine::GameObject::Create(kListenerName)->AddComponent<VunSdkListener>();
  SetListener(kListenerName);
}

void VunSdkImp::SetListener(const std::string& listenerName) {
  if (auto* b = Bridge()) b->SetListener(listenerName);
}
void VunSdkImp::InitSdk() {
  if (auto* b = Bridge()) b->InitSdk();
}
bool VunSdkImp::Login() {
  auto* b = Bridge();
  // The platform answers with an integer; any nonzero value counts as success.
  return b ? b->Login() != 0 : false;
}
bool VunSdkImp::SupportSwitchAccount() {
  auto* b = Bridge();
  return b ? b->SupportSwitchAccount() : false;
}
void VunSdkImp::GameToPlatformLogout() {
  if (auto* b = Bridge()) b->GameToPlatformLogout();
}
void VunSdkImp::Pay(const std::string& itemID, const std::string& itemName, const std::string& callbackUrl, int num,
                    float money, const std::string& extData) {
  if (auto* b = Bridge()) b->Pay(itemID, itemName, callbackUrl, num, money, extData);
}
// The result tells only whether the request was passed on, not what the user chose.
bool VunSdkImp::ExitGame() {
  auto* b = Bridge();
  if (b == nullptr) return false;
  b->ExitGame();  // the platform's answer carries nothing
  return true;
}
std::string VunSdkImp::GetChannelName() {
  auto* b = Bridge();
  return b ? b->GetChannelName() : "none";
}
std::string VunSdkImp::GetChannelId() {
  auto* b = Bridge();
  return b ? b->GetChannelId() : "0";
}
std::string VunSdkImp::GetUpdateUrl() {
  auto* b = Bridge();
  return b ? b->GetUpdateUrl() : QvUtil::DefaultUpdateUrl();
}
std::string VunSdkImp::GetMetaString(const std::string& keyName) {
  auto* b = Bridge();
  return b ? b->GetMetaString(keyName) : "";
}
// The default 0 cannot be told apart from a stored 0.
int VunSdkImp::GetMetaInt(const std::string& keyName) {
  auto* b = Bridge();
  return b ? b->GetMetaInt(keyName) : 0;
}
int VunSdkImp::GetIsAdult() {
  auto* b = Bridge();
  return b ? b->GetIsAdult() : 0;
}
// Without an interface the message is dropped after the log line; it is not queued for a later
// Init.
void VunSdkImp::DealMessage(int type, const std::string& mess) {
  if (auto* b = Bridge()) b->DealMessage(type, mess);
}
void VunSdkImp::AnalyzeAction(const std::string& action, const std::string& param) {
  if (auto* b = Bridge()) b->AnalyzeAction(action, param);
}
bool VunSdkImp::AndroidIsLiuHai() {
  auto* b = Bridge();
  return b ? b->AndroidIsLiuHai() : false;
}
std::string VunSdkImp::GetPhoneIMEI() {
  auto* b = Bridge();
  return b ? b->GetPhoneIMEI() : "";
}

// SetAreaInfo("7", "East") sends (1, "7") and then (2, "East").
void VunSdkImp::SetAreaInfo(const std::string& areaID, const std::string& areaName) {
  DealMessage(PDTSetAreaID, areaID);
  DealMessage(PDTSetAreaName, areaName);
}
// Sends five separate messages with the codes 4, 3, 15, 19 and 5, in that order. An exception from
// one of them leaves the later ones unsent.
void VunSdkImp::SetRoleInfo(const std::string& roleName, const std::string& roleID, const std::string& roleCreateTime,
                            const std::string& gender, const std::string& level) {
  DealMessage(PDTSetRoleName, roleName);
  DealMessage(PDTSetRoleID, roleID);
  DealMessage(PDTSetRoleCreateTime, roleCreateTime);
  DealMessage(PDTSetGender, gender);
  DealMessage(PDTSetRoleLevel, level);
}
void VunSdkImp::SetRoleJob(const std::string& roleJob) { DealMessage(PDTSetRoleJob, roleJob); }
void VunSdkImp::SetRoleLevel(const std::string& level) { DealMessage(PDTSetRoleLevel, level); }
void VunSdkImp::SetGameCorpName(const std::string& corpName) { DealMessage(PDTSetCorpName, corpName); }
// DealMessage carries text only, so the number goes out in decimal: 1200000 becomes "1200000".
void VunSdkImp::SetFightVal(long long fightVal) { DealMessage(PDTSetFightVal, std::to_string(fightVal)); }
void VunSdkImp::SetYuan(const std::string& yuan) { DealMessage(PDTSetYuan, yuan); }
void VunSdkImp::SetGold(const std::string& gold) { DealMessage(PDTSetGold, gold); }

}  // namespace vunsdk
