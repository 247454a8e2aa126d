/*
 * Publishes the SDK listener and the SDK manager to the engine's reflection, binding text names to
 * member functions. The shell's base types are registered first, then the two classes with their
 * bases.
 */
#include "sdk/sdk_types.h"

#include "engine/core/reflect.h"
#include "sdk/sdk_manager.h"
#include "sdk/vun_sdk_listener.h"
#include "shell/base/shell_base_types.h"

namespace vunsdk {

void RegisterSdkTypes() {
  RegisterShellBaseTypes();
  using L = VunSdkListener;
  // The quoted names are what an incoming message is matched against, so they must stay equal to
  // the names the platform sends even if a C++ method is renamed. A new callback needs a row here
  // as well as its declaration.
  engine::Reflect<L>("vunsdk.VunSdkListener")
      .Base<engine::Behaviour>()
      .Method("SdkInitSuccess", &L::SdkInitSuccess)
      .Method("LoginSuccess", &L::LoginSuccess)
      .Method("LoginCancel", &L::LoginCancel)
      .Method("PlatformToGameLogout", &L::PlatformToGameLogout)
      .Method("OnPlatformExit", &L::OnPlatformExit)
      .Method("DoScreenCapture", &L::DoScreenCapture)
      .Method("DoCapture", &L::DoCapture)
      .Method("onPaySuccess", &L::onPaySuccess)
      .Method("onPayCancel", &L::onPayCancel)
      .Method("OnGetBangDingVal", &L::OnGetBangDingVal)
      .Method("PlayVideoAdSuccess", &L::PlayVideoAdSuccess)
      .Method("PlayVideoError", &L::PlayVideoError)
      .Method("PlayVideoAdClose", &L::PlayVideoAdClose)
      .Method("PlayVideoAdShow", &L::PlayVideoAdShow)
      .Method("PlayVideoAdShowFail", &L::PlayVideoAdShowFail)
      .Method("PlatformAntiExecute", &L::PlatformAntiExecute)
      .Method("PlatformAntiFail", &L::PlatformAntiFail)
      .Method("PlatformAntiState", &L::PlatformAntiState);
  // Registered without the namespace prefix that the listener's name has.
  engine::Reflect<SDKManager>("SDKManager")
      .Base<Manager>()
      .Method("Share", &SDKManager::Share)
      .Method("SaveImage", &SDKManager::SaveImage);
}

}  // namespace vunsdk
