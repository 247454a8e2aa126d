// VunSdkListener: the platform SDK's callbacks, delivered by method name to the scene object
// "VunSDKListener" (engine SendMessage) and turned into script function calls.
//
// Messages marked JSON are parsed as a JSON object; an empty message, text that is not JSON, or a
// document that is not an object (or lacks the members a callback needs) does nothing. No callback
// throws into the engine. Lifetime: made by VunSdkImp::Init; its object survives scene loads.
// Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"

namespace vunsdk {

class VunSdkListener : public engine::Behaviour {
 public:
  void SdkInitSuccess(const std::string& message);
  void LoginSuccess(const std::string& message);  // Account.LoginSucc("name=value&...")
  void LoginCancel(const std::string& message);
  void PlatformToGameLogout(const std::string& message);
  void OnPlatformExit(const std::string& message);  // showGameExit 1: the game's dialog; else quit
  void DoScreenCapture(const std::string& message);
  void DoCapture(const std::string& message);  // captures into the persistent data directory + filePath;
                                               // a filePath leading outside it is refused
  void onPaySuccess(const std::string& message);
  void onPayCancel(const std::string& message);
  void OnGetBangDingVal(const std::string& message);
  void PlayVideoAdSuccess(const std::string& message);
  void PlayVideoError(const std::string& message);
  void PlayVideoAdClose(const std::string& message);
  void PlayVideoAdShow(const std::string& message);
  void PlayVideoAdShowFail(const std::string& message);
  void PlatformAntiExecute(const std::string& message);  // Account.AntiExecute("title&content&modal")
  void PlatformAntiFail(const std::string& message);
  void PlatformAntiState(const std::string& message);

  // Writes the current frame as JPEG to `path`; false (error logged) when it cannot be written.
  static bool CaptureScreenTo(const std::string& path);

 protected:
  void Awake() override;

 private:
  engine::Task CaptureAtFrameEnd(std::string path);
};

}  // namespace vunsdk
