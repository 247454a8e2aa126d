// Application, Screen, SystemInfo: the platform facts as engine and scripts read them, under the names
// scripts use (Application.platform, Screen.width, SystemInfo.deviceModel, ...).
//
// Every accessor reads the live HostSettings (host_settings.h); setters write them. Main thread only.
#pragma once
#include <string>

#include "engine/platform/host_settings.h"

namespace engine {

class Application {
 public:
  static PlatformKind platform() { return Host().platform; }
  static bool isEditor() { return Host().isEditor; }
  static const std::string& persistentDataPath() { return Host().persistentDataPath; }
  static const std::string& dataPath() { return Host().dataPath; }
  // The set path, or the platform's own: Android "jar:file://" + package + "!/assets",
  // iOS dataPath + "/Raw", otherwise dataPath + "/StreamingAssets".
  static std::string streamingAssetsPath();
  static const std::string& applicationPackage() { return Host().applicationPackage; }
  static const std::string& version() { return Host().version; }
  static NetworkReachability internetReachability() { return Host().internetReachability; }
  static int targetFrameRate() { return Host().targetFrameRate; }
  static void set_targetFrameRate(int fps) { Host().targetFrameRate = fps; }

  // Asks the host to stop after the current frame; the first request's code is kept.
  static void Quit(int exitCode = 0);
  static bool isQuitRequested() { return Host().quitRequested; }
  static int quitCode() { return Host().quitCode; }
};

class Screen {
 public:
  static int width() { return Host().screenWidth; }
  static int height() { return Host().screenHeight; }
  static float dpi() { return Host().screenDpi; }
  static int sleepTimeout() { return Host().sleepTimeout; }  // seconds or a SleepTimeout value
  static void set_sleepTimeout(int value) { Host().sleepTimeout = value; }
};

class SystemInfo {
 public:
  static const std::string& deviceModel() { return Host().deviceModel; }
  static const std::string& deviceUniqueIdentifier() { return Host().deviceUniqueIdentifier; }
};

}  // namespace engine
