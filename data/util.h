// Util: the framework's static helpers for scripts (conversions, time, hashing, files, storage roots).
//
// Stateless except for `start` (taken at first use) and `luaPaths`. Failures (a value that does not
// convert, a missing file) raise std::runtime_error naming the operation and the value or path; the
// script binding turns them into script errors. Thread-safe unless noted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/lua/lua_value.h"

namespace engine {
class GameObject;
class Transform;
class Button;
}  // namespace engine

// A script value handed to the conversions: none, boolean, integer, number or text.
using UtilValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

// Facts of the host the storage roots are computed from; each root is a function of these alone.
struct HostFacts {
  std::string platform = "windows";  // "windows", "android" or "ios"
  bool isEditor = false;
  bool isMacEditor = false;        // the desktop editor on macOS
  std::string persistentDataPath;  // the platform's per-application data directory
  std::string dataPath;            // installed data path
  std::string packagePath;         // the application package file (Android)
  std::string workingDirectory;    // the process's working directory (editor)
  std::string shippedFilesPath;    // the desktop build's shipped-files directory
};

class Util {
 public:
  // Results of a script call; none when no function was called.
  using ScriptResults = std::optional<engine::LuaResults>;
  // The script host's native-to-script call, installed by the shell when its script host is created
  // (this layer cannot link the shell). Null uninstalls.
  using ScriptCaller = ScriptResults (*)(std::string_view module, std::string_view func,
                                         engine::LuaArgs args);
  static void SetScriptCaller(ScriptCaller caller);
  // Calls the global script function `module`.`func` with `args` through the installed caller; none,
  // calling nothing, when none is installed or the host has no such function. Main thread.
  static ScriptResults CallMethod(std::string_view module, std::string_view func,
                                  engine::LuaArgs args = {});

  // Created empty and never used further; kept for scripts.
  static std::vector<std::string> luaPaths;

  // 0 for none; texts are parsed; numbers round half to even; out of range or not a number raises.
  static int32_t Int(const UtilValue& o);
  static int64_t Long(const UtilValue& o);
  // Converted to float, then rounded to 2 decimal places (half to even).
  static float Float(const UtilValue& o);

  // From the process-wide generator: an integer in [min, max) (min when max <= min), a float in
  // [min, max]. Thread-safe.
  static int Random(int min, int max);
  static float Random(float min, float max);

  // Scene lookups (main thread). Child: the object at `path` below the given one; Peer: below its
  // parent. None when not found or when the given object is none.
  static engine::GameObject* Child(engine::GameObject* go, std::string_view path);
  static engine::GameObject* Child(engine::Transform* t, std::string_view path);
  static engine::GameObject* Peer(engine::GameObject* go, std::string_view path);
  static engine::GameObject* Peer(engine::Transform* t, std::string_view path);
  // Destroys every child object, last child first.
  static void ClearChild(engine::Transform* t);
  static engine::Button* AddButtonComponent(engine::GameObject* go);

  // Part of `uid` after its last "_", or all of it.
  static std::string Uid(std::string_view uid);
  // Milliseconds since 1970-01-01 00:00 UTC.
  static int64_t GetTime();
  // AppConst.AppPrefix + AppConst.UserId + "_" + key. Main thread (reads a setting).
  static std::string GetKey(std::string_view key);

  // Per-user preferences (the engine's preference store, keys from GetKey). Main thread.
  static std::string GetString(std::string_view key);  // "" when absent
  // Raises "Could not store preference value" when the store refuses the value.
  static void SetString(std::string_view key, std::string_view value);
  static void RemoveData(std::string_view key);

  // 32 lower-case hexadecimal digits.
  static std::string md5(std::string_view text);
  static std::string md5file(const std::string& path);
  static std::string Base64(std::string_view text);

  static std::string GetFileText(const std::string& path);
  static int64_t lenOfFile(const std::string& path);

  // Milliseconds of the system tick count when Util was first used.
  static int64_t start();
  // Seconds since `start`, computed in single precision.
  static double Now();
  // Seconds since 1970 from the wall clock, computed in single precision (about seven digits survive).
  static double SysNow();

  // The client log discards what it is given.
  static void Log(std::string_view) {}
  static void LogWarning(std::string_view) {}
  static void LogError(std::string_view) {}

  static bool CheckEnvironment() { return true; }
  static bool IsAndroid64bit() { return sizeof(void*) == 8; }
  // "android", "ios", or "windows" for every other platform name.
  static std::string platformFor(std::string_view platformName);

  static double RealtimeSinceStartup();

  // Facts of the live host (engine platform settings). Main thread, like the accessors below.
  static HostFacts CurrentHost();
  static std::string platform() { return platformFor(CurrentHost().platform); }
  static std::string deviceID();
  static bool NetAvailable();
  static bool IsWifi();
  static std::string getAppVersion();
  // The data root's "buildversion.txt" / "version.txt"; a missing file raises.
  static std::string getBuildVersion();
  static std::string getVersion();
  // 0 outside the editor. In the editor: -1 when the installed data path's "StreamingAssets/" folder is
  // missing, empty or has no "files.txt"; -2 when the generated binding sources folder
  // (FrameworkRoot + "Generated/") is missing or empty; else 0.
  static int CheckRuntimeFile();

  // Storage roots of the live host, computed on every call.
  static std::string DataPath() { return DataPathFor(CurrentHost()); }
  static std::string AppContentPath() { return AppContentPathFor(CurrentHost()); }
  static std::string GetRelativePath() { return GetRelativePathFor(CurrentHost()); }

  // Storage roots, each ending with '/'.
  static std::string DataPathFor(const HostFacts& host);
  // The data root as a folder of this machine, ending in "/": the override when one is set (qvclient
  // --data-root), else DataPath, with the desktop rule's drive-letter root ("d:/quelt_windows/")
  // placed below the persistent data directory on a host without drive letters. Everything that
  // reads or writes data-root files goes through this; DataPath keeps the rule's form for scripts.
  static std::string LocalDataRoot() { return LocalDataRootFor(CurrentHost()); }
  static std::string LocalDataRootFor(const HostFacts& host);
  // Empty clears it.
  static void SetDataRootOverride(std::string root);
  static std::string AppContentPathFor(const HostFacts& host);
  static std::string GetRelativePathFor(const HostFacts& host);
};
