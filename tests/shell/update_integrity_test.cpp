// Signed control files, the free-space check and a disk that fills during the update.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/update_signature.h"
#include "tests/shell/hot_update_fixture.h"
#include "tests/support/scoped_tmpfs.h"

namespace {

using namespace qv_hot_update_test;
using engine::LogLevel;

// The pair is generated on the first call and kept for the whole process. A fresh pair per call
// would leave signatures that do not match the public key written for the client.
const SigningKeyPair& ReleaseKey() {
  static const SigningKeyPair k = *GenerateSigningKeyPair(nullptr);
  return k;
}
const SigningKeyPair& OtherKey() {
  static const SigningKeyPair k = *GenerateSigningKeyPair(nullptr);
  return k;
}
// The signature covers exactly `bytes` and is returned apart from them, so callers must pass the
// very text the server publishes.
std::string Sign(const SigningKeyPair& key, const std::string& bytes) {
  return *SignDetached(key.privatePem, bytes, nullptr);
}

class UpdateIntegrityTest : public HotUpdateTest {
 protected:
  // The release the server publishes after the installed 1|1000.
  const std::vector<Res> release = {{"lua/main.bytes", "print(2)"}, {"ui/new.assetbundle", "new bundle"}};
  const std::string version = "2|v2";
  // The server with this release, both control files signed with `key`.
  void ServeSigned(const SigningKeyPair& key) {
    Serve(version, "v2", release);
    server.SetFile("/version.txt.sig", Sign(key, version));
    // Signs the list built by the same ListOf() over the same files. If the served list differed
    // by one byte, even the cases that expect success would be refused.
    server.SetFile("/v2/files.txt.sig", Sign(key, ListOf(release)));
  }
};

TEST_F(UpdateIntegrityTest, ControlFilesAreTrustedOnlyWithTheirOwnValidSignature) {
  const fs::path keyFile = tmp / "keys/update.pub";
  Write(keyFile, ReleaseKey().publicPem);
  struct Case {
    const char* what;
    std::function<void()> tamper;
    const char* refusedFile;  // nullptr: the update completes
    bool keyInPackage = false;
  };
  // The rows also fix the order of the checks: with both files signed by the other key, the
  // refusal names version.txt. Rows that expect v2/files.txt leave the version signature good, so
  // the run gets as far as the list.
  const Case cases[] = {
      {"both signed", [] {}, nullptr},
      {"both signed, key shipped in the package", [] {}, nullptr, true},
      {"version signature missing", [this] { server.RemoveFile("/version.txt.sig"); }, "version.txt"},
      {"list signature missing", [this] { server.RemoveFile("/v2/files.txt.sig"); }, "v2/files.txt"},
      {"signed with another key", [this] { ServeSigned(OtherKey()); }, "version.txt"},
      {"one byte of the list changed",
       [this] {
         // Flipping the lowest bit keeps the length and the line layout: '4' becomes '5', and the
         // list still splits into the same fields. It is left to the signature to reveal the
         // change.
         std::string list = ListOf(release);
         list[list.find('|') + 1] ^= 1;  // a digit of the first MD5
         server.SetFile("/v2/files.txt", list);
       },
       "v2/files.txt"},
      {"one byte of the version changed", [this] { server.SetFile("/version.txt", "3|v2"); }, "version.txt"},
      {"the previous list's signature replayed",
       [this] { server.SetFile("/v2/files.txt.sig", Sign(ReleaseKey(), ListOf(packageFiles))); }, "v2/files.txt"},
      {"the version signature offered for the list",
       [this] { server.SetFile("/v2/files.txt.sig", Sign(ReleaseKey(), version)); }, "v2/files.txt"},
      {"a server that does not sign",
       [this] {
         server.RemoveFile("/version.txt.sig");
         server.RemoveFile("/v2/files.txt.sig");
       },
       "version.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ScopedLogCapture log;
    // Each row starts afresh. Files from a completed row would already hold the new release, and a
    // key left in the package could serve a row that configures its own.
    fs::remove_all(DataRoot());
    fs::remove(PackageRoot() / std::string(kUpdateKeyFile));
    AppConst::UpdateKeyFile = c.keyInPackage ? "" : keyFile.string();
    if (c.keyInPackage) Write(PackageRoot() / std::string(kUpdateKeyFile), ReleaseKey().publicPem);
    ExtractedDataRoot();
    // Tampering must follow ServeSigned(), which publishes the signatures again and would undo it.
    // The snapshot comes just before the client starts, so a later difference is the client's
    // doing.
    ServeSigned(ReleaseKey());
    c.tamper();
    const auto before = Snapshot(DataRoot());
    // The rows share one request log. Without this, downloads by an earlier successful row would
    // break the zero counts expected of a refused one.
    server.ClearRequests();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    if (!c.refusedFile) {
      EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
      for (const Res& r : release) EXPECT_EQ(Read(DataRoot() / r.path), r.content);
      EXPECT_EQ(Read(DataRoot() / "files.txt"), ListOf(release));
      EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
      // Each signature is fetched beside its file, with its file's stamp.
      for (const auto& [file, sig] :
           {std::pair{"/version.txt", "/version.txt.sig"}, std::pair{"/v2/files.txt", "/v2/files.txt.sig"}}) {
        std::string fileQuery, sigQuery;
        for (const std::string& r : server.Requests()) {
          // The '?' in the prefix keeps "/version.txt?" from matching a request for
          // /version.txt.sig. The text from '?' on is the stamp that both requests must share.
          if (r.rfind(std::string(file) + "?", 0) == 0) fileQuery = r.substr(r.find('?'));
          if (r.rfind(std::string(sig) + "?", 0) == 0) sigQuery = r.substr(r.find('?'));
        }
        EXPECT_FALSE(fileQuery.empty()) << file;
        EXPECT_EQ(sigQuery, fileQuery) << sig;
      }
      continue;
    }
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
    EXPECT_FALSE(Saw("UpdateStart"));
    // A refused control file has to stop the run before content is fetched or written, hence an
    // unchanged data root and no request for a release file.
    EXPECT_EQ(Snapshot(DataRoot()), before);
    for (const Res& r : release) EXPECT_EQ(server.CountRequests("/v2/" + r.path), 0) << r.path;
    bool named = false;
    // The space after the file name makes the match exact: a line about version.txt.sig would not
    // pass for version.txt.
    for (const std::string& line : log.texts(LogLevel::Error))
      named = named || (line.find("update refused: " + std::string(c.refusedFile) + " ") != std::string::npos);
    EXPECT_TRUE(named) << "no error log names " << c.refusedFile;
  }
}

// This test configures no key and signs nothing. The zero counts also rule out a client that
// fetches a signature and then ignores the result.
TEST_F(UpdateIntegrityTest, WithoutAKeySignaturesAreNeitherFetchedNorNeeded) {
  ExtractedDataRoot();
  Serve(version, "v2", release);
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_EQ(server.CountRequests("/version.txt.sig"), 0);
  EXPECT_EQ(server.CountRequests("/v2/files.txt.sig"), 0);
}

// The server's signatures are good in each row, so the refusal comes from the key alone. A client
// that fell back to unsigned updates would finish here and fail the test.
TEST_F(UpdateIntegrityTest, UnusableConfiguredKeyRefusesTheUpdate) {
  struct Case {
    const char* what;
    std::string keyText;  // empty: the key file is missing
  };
  for (const Case& c :
       {Case{"missing key file", ""}, Case{"a private key", ReleaseKey().privatePem}, Case{"not a key", "hello\n"}}) {
    SCOPED_TRACE(c.what);
    engine::ScopedLogCapture log;
    fs::remove_all(DataRoot());
    const fs::path keyFile = tmp / "keys/bad.pub";
    // The rows share this path, so a file left by another row must go, whatever the order of the
    // table.
    fs::remove(keyFile);
    if (!c.keyText.empty()) Write(keyFile, c.keyText);
    AppConst::UpdateKeyFile = keyFile.string();
    ExtractedDataRoot();
    ServeSigned(ReleaseKey());
    const auto before = Snapshot(DataRoot());
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
    EXPECT_EQ(Snapshot(DataRoot()), before);
    EXPECT_EQ(log.Count("the update key " + keyFile.string()), 1);
  }
}

// ---- disk space (a tmpfs of the test's own; needs root) ----

class SmallDisk : public UpdateIntegrityTest {
 protected:
  // 524288 bytes: two files of 300 KiB (614400) cannot fit, while three of 100 KiB (307200) can.
  static constexpr int64_t kDisk = 512 * 1024;
  // The data root lives on the small disk; the installed files are tiny.
  bool MountDisk() {
    // Mounting comes first, because a mount made later would hide the files that
    // ExtractedDataRoot() had already written under persist.
    disk = std::make_unique<qv_test::ScopedTmpfs>(tmp / "persist", kDisk);
    if (!disk->ok()) return false;
    ExtractedDataRoot();
    return true;
  }
  std::unique_ptr<qv_test::ScopedTmpfs> disk;
};

TEST_F(SmallDisk, UpdateThatCannotFitIsRefusedBeforeAnythingIsDeleted) {
  if (!MountDisk()) GTEST_SKIP() << disk->why();
  engine::ScopedLogCapture log;
  const std::vector<Res> big = {{"lua/main.bytes", std::string(300 * 1024, 'a')},
                                {"ui/big.assetbundle", std::string(300 * 1024, 'b')}};
  Serve(version, "v2", big);
  const auto before = Snapshot(DataRoot());
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
  EXPECT_EQ(Snapshot(DataRoot()), before);  // the outdated lua/main.bytes is still there
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 0);
  EXPECT_EQ(server.CountRequests("/v2/ui/big.assetbundle"), 0);
  const std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(log.Count("not enough free space for the update"), 1);
  for (const std::string& e : errors)
    if (e.find("not enough free space") != std::string::npos) {
      EXPECT_NE(e.find(std::to_string(600 * 1024) + " to download"), std::string::npos) << e;
      EXPECT_NE(e.find(" bytes free"), std::string::npos) << e;
    }

  // Switched off, the same update is attempted and the full disk fails it without leaving a part file.
  AppConst::UpdateSpaceCheck = false;
  // Without ClearSeen() the first run's failure would still be listed beside the second. Requests
  // are not cleared: the first run made none for lua/main.bytes, so the count of 1 belongs to this
  // attempt.
  ClearSeen();
  gm->ResetUpdate();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 1);
}

TEST_F(SmallDisk, DiskThatFillsMidUpdateLosesNothingAndARetryCompletes) {
  if (!MountDisk()) GTEST_SKIP() << disk->why();
  // The check passes; then something else takes the space while the files arrive.
  engine::ScopedLogCapture log;
  const std::vector<Res> files = {{"ui/one.assetbundle", std::string(100 * 1024, '1')},
                                  {"ui/two.assetbundle", std::string(100 * 1024, '2')},
                                  {"lua/main.bytes", std::string(100 * 1024, '3')}};
  Serve(version, "v2", files);
  const fs::path filler = tmp / "persist/filler.bin";
  // Slowing the second file holds the update open after the first one lands, which gives the test
  // time to fill the disk.
  server.SetFault("/v2/ui/two.assetbundle", qvtest::HttpFault::DripSlowly(16 * 1024, std::chrono::milliseconds(20)));
  Boot();
  ASSERT_TRUE(RunUntil([&] { return gm->IsDownOK(gm->update()->roots().dataRoot + files[0].path); }));
  // Fill the disk, leaving less than one file.
  std::string fill(static_cast<size_t>(std::max<int64_t>(0, disk->FreeBytes() - 40 * 1024)), 'f');
  Write(filler, fill);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
  EXPECT_EQ(log.Count("No space left on device"), 1);
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");  // control files untouched
  EXPECT_EQ(Read(DataRoot() / "files.txt"), ListOf(packageFiles));
  EXPECT_TRUE(Read(DataRoot() / "ui/one.assetbundle") == files[0].content);
  EXPECT_FALSE(fs::exists(DataRoot() / "ui/two.assetbundle"));  // no partial file
  for (const auto& [name, content] : Snapshot(DataRoot())) EXPECT_EQ(name.find(".part"), std::string::npos) << name;

  // Space freed, the retry fetches what is missing and completes.
  fs::remove(filler);
  server.ClearFault("/v2/ui/two.assetbundle");
  ClearSeen();
  gm->ResetUpdate();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  for (const Res& r : files) EXPECT_TRUE(Read(DataRoot() / r.path) == r.content) << r.path;
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
  EXPECT_EQ(Read(DataRoot() / "files.txt"), ListOf(files));
  // The count spans both runs, so 1 means the retry kept the file fetched before the disk filled
  // and did not download it again.
  EXPECT_EQ(server.CountRequests("/v2/ui/one.assetbundle"), 1);
}

}  // namespace
