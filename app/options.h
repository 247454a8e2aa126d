// ClientOptions: qvclient's command line (the contract tests and users rely on; `qvclient --help`).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qvclient {

struct ClientOptions {
  std::string appDir;         // holds StreamingAssets/ (the package root) and Resources/
  std::string persistentDir;  // the platform's persistent data directory
  std::string dataRoot;       // override of the data root; empty: the platform's rule
  std::string updateUrl;      // override of the update base URL; empty: the setting
  std::string platform = "windows";
  std::string apk;  // the simulated Android package (platform android)
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 320;
  bool headless = true;  // false: --window
  // Left mouse button as a touch (finger 0), so touch paths are reachable; "auto": on for android.
  std::string touchFromMouse = "auto";
  std::string eventLog;
  bool autoConfirm = false;
  int autoRetry = 0;
  int maxFrames = 0;      // 0: no limit
  double maxSeconds = 0;  // 0: no limit
  bool exitAfterInit = false;
  std::string exitOn;  // stop once a notification of this name was routed on the main thread
  std::string runScript;
  std::string screenshot;
  std::string audioOut;      // the mixer's output as a WAV file, written when the client ends
  bool audioDevice = false;  // the mixer's output to the audio device (a window implies it)
  std::string startScene = "Start";
  std::string key;  // the Lua content key; empty: the build's default
  bool dumpApi = false;
  bool noUpdate = false;      // AppConst.IsUpdate = false
  std::string updateKey;      // public key the update's control files must be signed with; empty: none
  bool noSpaceCheck = false;  // AppConst::UpdateSpaceCheck = false
  int updateParallel = 1;     // AppConst::UpdateParallel
  bool virtualClock = false;  // fixed 1/60 s frames without sleeping (tests)
  bool inspect = false;       // serve the inspector on 127.0.0.1 (app/inspector.h)
  int inspectPort = 0;        // 0: any free port
};

struct ParseResult {
  std::optional<ClientOptions> options;  // none: stop with `exitCode` (help printed or bad options)
  int exitCode = 0;
  std::string message;  // what to print (help on stdout, errors on stderr)
};

ParseResult ParseClientOptions(int argc, const char* const* argv);

}  // namespace qvclient
