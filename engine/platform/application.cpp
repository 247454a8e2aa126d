/*
 * Derives the streaming assets path when none is set, and records quit requests in the live
 * settings.
 */
#include "engine/platform/application.h"

namespace engine {

std::string Application::streamingAssetsPath() {
  const HostSettings& h = Host();
  if (!h.streamingAssetsPath.empty()) return h.streamingAssetsPath;
  switch (h.platform) {
    case PlatformKind::android: return "jar:file://" + h.applicationPackage + "!/assets";
    case PlatformKind::ios: return h.dataPath + "/Raw";
    case PlatformKind::windows: break;
  }
  return h.dataPath + "/StreamingAssets";
}

void Application::Quit(int exitCode) {
  HostSettings& h = Host();
  // Quit(3) followed by Quit(0) returns here and leaves quitCode at 3.
  if (h.quitRequested) return;
  h.quitRequested = true;
  h.quitCode = exitCode;
}

}  // namespace engine
