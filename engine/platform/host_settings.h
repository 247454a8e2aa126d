// HostSettings: the facts of the device and installation the game runs on, as plain settings.
//
// On a phone these come from the operating system; here they are chosen by the host: qvclient fills
// them from its command line, tests replace them with ScopedHostSettings. Unset parts default to what
// this machine says (FromMachine). Application, Screen and SystemInfo (application.h) read them.
//
// Lifetime: one process-wide instance, created from the machine on first use.
// Main thread only, like the frame loop that reads them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Spelled as the scripts and the data name the platforms.
enum class PlatformKind { windows, android, ios };

const char* PlatformName(PlatformKind kind);                           // "windows", "android", "ios"
std::optional<PlatformKind> ParsePlatformKind(std::string_view name);  // none for an unknown name

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Values of HostSettings::sleepTimeout besides a number of seconds.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

struct HostSettings {
  PlatformKind platform = PlatformKind::windows;
  bool isEditor = false;

  int screenWidth = 1280;
  int screenHeight = 720;
  float screenDpi = 96.0f;

  std::string deviceModel;
  std::string deviceUniqueIdentifier;

  // Paths without a trailing slash, with forward slashes.
  std::string persistentDataPath;   // writable per-application directory
  std::string dataPath;             // installed data path (the application folder)
  std::string streamingAssetsPath;  // empty: derived, see Application::streamingAssetsPath
  std::string applicationPackage;   // the application package file (Android); may be empty elsewhere

  NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::string version = "1.0";

  int targetFrameRate = -1;  // -1: the platform's default rate
  int sleepTimeout = SleepTimeout::SystemSetting;

  // Set by Application::Quit; the host loop stops when it sees it.
  bool quitRequested = false;
  int quitCode = 0;

  // Settings describing this machine: a desktop ("windows") build, not the editor, the persistent
  // directory $XDG_DATA_HOME/quelt (or ~/.local/share/quelt), the folder of the running program as
  // the data path, the kernel name and machine type as device model, an id derived from the machine id.
  static HostSettings FromMachine();
};

// The live settings.
HostSettings& Host();

// Installs settings for its lifetime and restores the previous ones afterwards (tests).
class ScopedHostSettings {
 public:
  explicit ScopedHostSettings(HostSettings settings);
  // Installs the machine's defaults.
  ScopedHostSettings() : ScopedHostSettings(HostSettings::FromMachine()) {}
  ~ScopedHostSettings();
  ScopedHostSettings(const ScopedHostSettings&) = delete;
  ScopedHostSettings& operator=(const ScopedHostSettings&) = delete;

  HostSettings& operator*() { return Host(); }
  HostSettings* operator->() { return &Host(); }

 private:
  HostSettings saved_;
};

}  // namespace engine
