/*
 * Prepares and checks what the end-to-end tests work on: it writes a small game source, runs the
 * pack tool on it and runs the client against the result. BuildGame comes first, and its build
 * folder feeds PackageDesktop and PublishUpdate, whose folders go to the client and to a server.
 * Everything is placed under the test's scratch folder by name, so reusing a name in one test
 * reuses the folder. The checks rest on files.txt, which is parsed here and compared by MD5 with
 * the files on disk.
 */
#include "tests/e2e/support/e2e_fixture.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace e2e {

using qvpack_test::ReadFile;
using qvpack_test::WriteFile;

namespace {

// A xorshift generator with a fixed seed, so each call with the same size gives the same bytes.
// The seed must not be zero, since xorshift would then yield only zeros.
std::string Blob(size_t n) {
  std::string s(n, '\0');
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (auto& c : s) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x & 0xff);
  }
  return s;
}

// Strips spaces and tabs at both ends; a blank field becomes an empty string.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

void WriteGameSource(const fs::path& src, const GameVersion& v) {
  WriteFile(src / "version.json", "{\"package\": " + std::to_string(v.package) + ", \"game\": \"" + v.game +
                                      "\", \"build\": \"" + v.build + "\"}");
  // The tag is pasted into Lua as a single-quoted string, so it must not contain a quote or a
  // backslash.
  const std::string tag = "'" + v.tag + "'";
  WriteFile(src / "lua/Main.lua", "function Main() Debug.Log('Main ' .. " + tag + ") end\n");
  WriteFile(src / "lua/Logic/Network.lua",
            "Network = {}\nfunction Network.Start() Debug.Log('Network.Start ' .. " + tag + ") end\n");
  WriteFile(src / "lua/Logic/Game.lua",
            "Game = {}\nfunction Game.OnInitOK() Debug.Log('Game.OnInitOK ' .. " + tag + ") end\n");
  WriteFile(src / "lua/Logic/Account.lua", "Account = {}\n");
  WriteFile(src / "bundles/ui_common/btn.png", qvpack_test::Png(4, 2));
  WriteFile(src / "bundles/ui_common/notes.txt", "notes of " + v.tag + "\n");
  WriteFile(src / "zzq_res/zzq_loading.png", qvpack_test::Png(2, 2));
  if (v.blobBytes) WriteFile(src / "bundles/blob/blob.bytes", Blob(v.blobBytes));
}

// Each line is name|md5|size|path. For example "a.lua| 0cc1 | 12 | lua/a.lua" gives size 12 and
// path "lua/a.lua"; the name alone is kept untrimmed.
std::vector<ListedFile> ParseFilesTxt(const std::string& text) {
  std::vector<ListedFile> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Lines may end in CRLF, and a leftover carriage return would become part of the path.
    std::erase(line, '\r');
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
    // Blank and short lines are skipped and fields after the fourth are ignored. A size that isn't
    // a number makes stoll throw, which fails the test.
    if (f.size() < 4) continue;
    out.push_back({f[0], Trim(f[1]), std::stoll(Trim(f[2])), Trim(f[3])});
  }
  return out;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    // Two lower-case digits per byte, so 10 becomes "0a" and the 16-byte digest gives 32
    // characters. The buffer's third byte holds the terminator.
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

// Looking up a path missing from the old list yields an empty MD5, which differs from any listed
// one, so new files count as changed. Files that exist only in the old list are not reported.
std::vector<std::string> ChangedPaths(const std::string& oldList, const std::string& newList) {
  std::map<std::string, std::string> old;
  for (const auto& f : ParseFilesTxt(oldList)) old[f.path] = f.md5;
  std::vector<std::string> out;
  for (const auto& f : ParseFilesTxt(newList))
    if (old[f.path] != f.md5) out.push_back(f.path);
  return out;
}

// Tries each occurrence of the path in turn, since an earlier request may have had another stamp
// or status. With `then` " 200 ", "GET /a?v=12345678901234 200 " matches, but a stamp of 13 or 15
// digits does not.
bool HasStampedGet(const std::string& log, const std::string& path, const std::string& then) {
  const std::string head = "GET " + path + "?v=";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const size_t stamp = at + head.size();
    // Fewer than 14 characters are left, and any later occurrence would have fewer still, so the
    // search can end.
    if (log.size() < stamp + 14) break;
    const bool digits =
        std::all_of(log.begin() + stamp, log.begin() + stamp + 14, [](char c) { return c >= '0' && c <= '9'; });
    if (digits && log.compare(stamp + 14, then.size(), then) == 0) return true;
  }
  return false;
}

bool E2eTest::HaveClient() { return qv_test::Executable(ClientBinary()); }

// The path is fixed when the tests are compiled; without the macro it is empty, and HaveClient
// tests that empty path.
std::string E2eTest::ClientBinary() {
#ifdef QVCLIENT_BINARY
  return QVCLIENT_BINARY;
#else
  return {};
#endif
}

std::string E2eTest::PackBinary() { return QVPACK_BINARY; }

std::string E2eTest::Qvpack(const std::vector<std::string>& args) {
  RunResult r = RunProgram(PackBinary(), args, scratch_.path());
  // A failed run is recorded but the output is still returned, so callers that depend on the
  // result must check HasFailure themselves.
  EXPECT_EQ(r.code, 0) << "qvpack " << ::testing::PrintToString(args) << "\n" << r.out << r.err;
  return r.out;
}

// The build folder's path is returned even when the build failed.
fs::path E2eTest::BuildGame(const std::string& name, const GameVersion& v) {
  WriteGameSource(scratch_ / (name + "/src"), v);
  Qvpack({"build", (scratch_ / (name + "/src")).string(), (scratch_ / (name + "/build")).string()});
  return scratch_ / (name + "/build");
}

fs::path E2eTest::PackageDesktop(const fs::path& build, const std::string& name) {
  Qvpack({"package", build.string(), (scratch_ / name).string(), "--resources", QV_SOURCE_DIR "/app/Resources"});
  return scratch_ / name;
}

fs::path E2eTest::PublishUpdate(const fs::path& build, const std::string& name) {
  Qvpack({"update", build.string(), (scratch_ / name).string()});
  return scratch_ / name;
}

std::vector<std::string> E2eTest::ClientArgs(const fs::path& app, const fs::path& persistent, const std::string& url,
                                             const fs::path& eventLog) const {
  return {"--app-dir",    app.string(), "--persistent-dir", persistent.string(),
          "--update-url", url,          "--event-log",      eventLog.string()};
}

ClientRun E2eTest::RunClient(const std::vector<std::string>& args, const std::string& name) {
  std::vector<std::string> all = args;
  // The client's own limit of 60 seconds is half the 120 after which RunProgram kills it, leaving
  // it time to end by itself and finish its event log.
  for (const char* a : {"--virtual-clock", "--exit-after-init", "--max-seconds", "60"}) all.push_back(a);
  const fs::path cwd = scratch_ / (name + "-cwd");
  fs::create_directories(cwd);
  RunResult r = RunProgram(ClientBinary(), all, scratch_.path(), 120, cwd);
  EXPECT_TRUE(fs::is_empty(cwd)) << "qvclient wrote into its working folder";
  ClientRun run{r.code, {}, r.err};
  // Takes the log's path from the caller's own arguments, after the client has ended. Without
  // --event-log the events stay empty.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--event-log") run.events = EventLog::Read(args[i + 1]);
  return run;
}

void E2eTest::ExpectUpToDate(const fs::path& dataRoot, const fs::path& packageRoot, const fs::path& serverVersionDir,
                             const std::vector<std::string>& downloaded) {
  const auto listed = ParseFilesTxt(ReadFile(serverVersionDir / "files.txt"));
  // An empty or missing list would let the loop below pass without checking anything. The
  // assertion leaves only this helper, not the calling test.
  ASSERT_FALSE(listed.empty());
  for (const auto& f : listed) {
    SCOPED_TRACE(f.path);
    // A copy in the data root takes precedence, so a stale one there fails even when the package
    // holds the right file.
    const bool local = fs::exists(dataRoot / f.path);
    EXPECT_EQ(Md5Hex(ReadFile((local ? dataRoot : packageRoot) / f.path)), f.md5)
        << (local ? "data root" : "package root") << " copy";
  }
  for (const auto& path : downloaded) EXPECT_TRUE(fs::exists(dataRoot / path)) << path << " not downloaded";
}

}  // namespace e2e
