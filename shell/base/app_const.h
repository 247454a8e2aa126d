// AppConst, LuaConst, Protocal: the constants the whole client shares.
//
// AppConst's build switches are compile-time constants; the five settings (`password`, `IsUpdate`,
// `UserId`, `SocketPort`, `SocketAddress`) are process-wide values that scripts may overwrite.
// Settings are read and written on the main thread only.
#pragma once
#include <string>
#include <string_view>

#include "engine/platform/application.h"

// The Lua bundle content key. It must equal the key the packer scrambled the bundles with, so a build
// that changes it passes the same value to both (e.g. -DCMAKE_CXX_FLAGS='-DQV_CONTENT_KEY=\"abcdefgh\"').
#ifndef QV_CONTENT_KEY
#define QV_CONTENT_KEY "qv!7Lk2p"
#endif

struct AppConst {
  static constexpr bool OuterMode = true;
  static constexpr bool DebugMode = false;
  static constexpr bool PrintLog = false;
  static constexpr std::string_view LogName = "qam";
  static constexpr bool ExampleMode = false;
  static constexpr bool UpdateMode = false;  // the update is governed by IsUpdate
  static constexpr bool LuaByteMode = false;
  static constexpr bool LuaBundleMode = true;
  static constexpr bool IsEncrypt = false;
  static constexpr bool IsEncryptNet = false;
  static constexpr int TimerInterval = 1;
  static constexpr int GameFrameRate = 60;
  static constexpr std::string_view FrameName = "";
  static constexpr std::string_view AppName = "quelt_windows";
  static constexpr std::string_view LuaTempDir = "LuaTemp/";
  static constexpr std::string_view ExtName = ".assetbundle";
  static constexpr std::string_view AppPrefix = "quelt_windows_";
  static constexpr std::string_view AssetDirname = "StreamingAssets";

  static constexpr std::string_view kDefaultPassword = QV_CONTENT_KEY;
  static_assert(kDefaultPassword.size() == 8, "the content key has 8 characters");

  // Settings.
  static inline std::string password{kDefaultPassword};
  static inline bool IsUpdate = true;
  static inline std::string UserId;
  static inline int SocketPort = 0;
  static inline std::string SocketAddress;
  // Update integrity: a public key file (PEM) that the server's control files must be signed with;
  // empty: the package root's kUpdateKeyFile when it ships one, else no signature checks.
  static inline std::string UpdateKeyFile;
  // Refuse an update whose files do not fit the data root's free space, before anything is deleted.
  static inline bool UpdateSpaceCheck = true;
  // Hot-update transfers kept in flight at once; 1 downloads one file after another.
  static inline int UpdateParallel = 1;

  // The application data directory followed by "/".
  static std::string FrameworkRoot() { return FrameworkRoot(engine::Application::dataPath()); }
  static std::string FrameworkRoot(std::string_view dataPath) { return std::string(dataPath) + "/"; }

  // Puts every setting back to its initial value (tests, a fresh client in the same process).
  static void ResetSettings() {
    password = std::string(kDefaultPassword);
    IsUpdate = true;
    UserId.clear();
    SocketPort = 0;
    SocketAddress.clear();
    UpdateKeyFile.clear();
    UpdateSpaceCheck = true;
    UpdateParallel = 1;
  }
};

// Script host paths, derived from the application data directory and the persistent data directory.
// Get() computes them from the host once, at first use (main thread).
struct LuaConst {
  std::string luaDir;     // dataPath + "/Lua"
  std::string luaLibDir;  // the script host's own library scripts: dataPath + "/LuaEngine"
  std::string osDir;      // "Android" on every platform, kept so
  std::string luaResDir;  // persistentDataPath + "/" + osDir + "/Lua"
  std::string zbsDir;     // luaResDir + "/mobdebug/"
  bool openLuaSocket = true;
  bool openLuaDebugger = false;

  static const LuaConst& Get() {
    static const LuaConst paths = For(engine::Application::dataPath(), engine::Application::persistentDataPath());
    return paths;
  }
  static LuaConst For(std::string_view dataPath, std::string_view persistentDataPath) {
    LuaConst c;
    c.luaDir = std::string(dataPath) + "/Lua";
    c.luaLibDir = std::string(dataPath) + "/LuaEngine";
    c.osDir = "Android";
    c.luaResDir = std::string(persistentDataPath) + "/" + c.osDir + "/Lua";
    c.zbsDir = c.luaResDir + "/mobdebug/";
    return c;
  }
};

// Socket protocol codes (name spelled so).
struct Protocal {
  static constexpr int Connect = 101;
  static constexpr int Exception = 102;
  static constexpr int Disconnect = 103;
};
