// E2eTest: the base of the tests that run the real qvpack and qvclient programs.
// Each test gets a scratch folder (removed afterwards) for game sources, builds, application
// folders, servers and client data; the programs run as child processes with safety time limits.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/event_log.h"
#include "tests/support/required_tools.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"

namespace e2e {

// One version of the small test game. `tag` appears in what the scripts log and in a text asset,
// so every version's Lua and bundle files differ; `blobBytes` adds a bundle "blob" of that many
// incompressible bytes (a slow download).
struct GameVersion {
  int package = 1;
  std::string game = "1000";
  std::string build = "b1";
  std::string tag = "v1";
  size_t blobBytes = 0;
};

// Writes the game source: Main.lua, Logic/Network, Logic/Game (Game.OnInitOK logs "Game.OnInitOK
// <tag>"), Logic/Account, bundle ui_common (a picture and a tagged text), a loose picture.
void WriteGameSource(const fs::path& src, const GameVersion& v);

struct ListedFile {
  std::string name, md5;
  long long size = 0;
  std::string path;
};
std::vector<ListedFile> ParseFilesTxt(const std::string& text);
std::string Md5Hex(const std::string& bytes);

// One finished qvclient run.
struct ClientRun {
  int code = -1;
  EventLog events;
  std::string err;
};

class E2eTest : public ::testing::Test {
 protected:
  static bool HaveClient();
  static std::string ClientBinary();
  static std::string PackBinary();

  fs::path operator/(const std::string& rel) const { return scratch_ / rel; }

  // `qvpack args...`; expects exit 0 and returns its standard output.
  std::string Qvpack(const std::vector<std::string>& args);
  // Source written and built into "<name>/build"; returns the build folder.
  fs::path BuildGame(const std::string& name, const GameVersion& v);
  // A desktop application folder for `build` with the client's built-in resources.
  fs::path PackageDesktop(const fs::path& build, const std::string& name);
  // An update-server folder ("www") holding `build` as its current version.
  fs::path PublishUpdate(const fs::path& build, const std::string& name);

  // Runs qvclient with the test options (virtual clock, event log, exit after init, a real-time
  // safety limit) plus `args`, in an empty working folder that must stay empty.
  ClientRun RunClient(const std::vector<std::string>& args, const std::string& name);
  // The options every run shares: application, persistent folder, update URL, event log file.
  std::vector<std::string> ClientArgs(const fs::path& app, const fs::path& persistent, const std::string& url,
                                      const fs::path& eventLog) const;

  // Every file of the server's version folder is in the data root with its listed MD5, or, when
  // the data root lacks it, unchanged in the package root; `downloaded` must be in the data root.
  void ExpectUpToDate(const fs::path& dataRoot, const fs::path& packageRoot, const fs::path& serverVersionDir,
                      const std::vector<std::string>& downloaded);

  qv_test::ScratchDir scratch_{"qv_e2e"};
};

// True when `log` holds "GET <path>?v=<14 digits><then>": a request with the update's cache stamp.
bool HasStampedGet(const std::string& log, const std::string& path, const std::string& then);

// Relative paths whose listed MD5 differs between two files.txt texts (new paths included).
std::vector<std::string> ChangedPaths(const std::string& oldList, const std::string& newList);

}  // namespace e2e
