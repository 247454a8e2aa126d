/*
 * Checks requests that load a local file, an entry of a zip package or an HTTP resource, and the
 * zip reader by itself. A request starts work when constructed, on a worker that posts its
 * completion as a main-thread job, so a test has to pump MainThread before it can see a result.
 * Local inputs are real files in a scratch directory, and HTTP comes from a test server with
 * faults set per path. The zip tests build archives with libzip, then damage some of them.
 */
#include "engine/io/url_request.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/io/zip_file.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using qvtest::HttpFault;

// Runs posted main-thread jobs until the request is done; bounded so a lost completion fails the test.
bool PumpUntilDone(const UrlRequest& r) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!r.isDone() && std::chrono::steady_clock::now() < giveUp) {
    // SetUp bound this thread as the main one, so completions posted by a worker run here; without
    // this call isDone() would stay false until the bound ran out.
    MainThread::RunPending();
    std::this_thread::yield();
  }
  return r.isDone();
}

class UrlRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::BindCurrentThread();
    // The job queue outlives a single test, hence clearing it on both sides: a job left by an
    // earlier test must not run here, and one left by this test may refer to locals that are gone.
    MainThread::Clear();
  }
  void TearDown() override { MainThread::Clear(); }

  std::string Put(const std::string& name, const std::string& bytes) const {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A zip with the given entries, stored or deflated, like an application package.
  std::string MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string path = (dir_ / name).string();
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, data] : entries) {
      // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees
      // it and reads it in zip_close. The strings must live until then, which they do because the
      // loop binds references into the caller's vector.
      zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
      zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }

  qv_test::ScratchDir dir_{"qv_url_request"};
};

TEST_F(UrlRequestTest, FileUrlCompletesOnALaterMainThreadRun) {
  std::string path = Put("version.txt", "12|1001");
  UrlRequest r("file://" + path);
  int completions = 0;
  r.OnCompleted([&] { ++completions; });
  // Still false even if the worker has already read the file: the result counts only once its job
  // has run.
  EXPECT_FALSE(r.isDone());
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(r.error(), "");
  EXPECT_EQ(r.text(), "12|1001");
  EXPECT_EQ(r.bytes().size(), 7u);
}

// The update stamps every request with "?v=..."; for local URLs that is not part of the file name.
TEST_F(UrlRequestTest, LocalUrlsIgnoreTheQuery) {
  std::string path = Put("version.txt", "12|1001");
  std::string apk = MakeZip("q.apk", {{"assets/version.txt", "7|1"}});
  struct Case {
    std::string url, text;
  } cases[] = {{"file://" + path + "?v=20261223101112", "12|1001"},
               {"file://" + path + "#top", "12|1001"},
               {"jar:file://" + apk + "!/assets/version.txt?v=1", "7|1"}};
  for (const Case& c : cases) {
    UrlRequest r(c.url);
    ASSERT_TRUE(PumpUntilDone(r)) << c.url;
    EXPECT_EQ(r.error(), "") << c.url;
    EXPECT_EQ(r.text(), c.text) << c.url;
  }
}

TEST_F(UrlRequestTest, BinaryFileBytesArriveWhole) {
  std::string bytes(200 * 1024, '\0');
  // Since 7 and 256 share no factor, the low byte runs through all 256 values before it repeats
  // (0, 7, 14, ... 252, 3), so zero bytes and line ends occur and text() may neither stop at them
  // nor translate them.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  UrlRequest r("file://" + Put("blob.bin", bytes));
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r.text(), bytes);
}

TEST_F(UrlRequestTest, JarUrlReadsAnEntryOfThePackage) {
  std::string apk = MakeZip("game.apk", {{"assets/files.txt", "a|b|c|d\n"}, {"assets/lua/lua.unity3d", "LUA"}});
  // Text before "!/" is the package path and text after it the entry name, without a leading
  // slash. The second entry is requested, so returning the first would fail.
  UrlRequest r("jar:file://" + apk + "!/assets/lua/lua.unity3d");
  ASSERT_TRUE(PumpUntilDone(r));
  EXPECT_EQ(r.error(), "");
  EXPECT_EQ(r.text(), "LUA");
}

TEST_F(UrlRequestTest, BadLocalUrlsCompleteWithAnErrorNamingTheProblem) {
  std::string apk = MakeZip("game.apk", {{"assets/files.txt", "x"}});
  std::string notZip = Put("broken.apk", "this is not a zip archive");
  // Nothing writes to the FIFO: a reader that waited for data would never finish.
  std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string huge = Put("huge.bin", "");
  fs::resize_file(huge, UrlRequest::kMaxFileBytes + 1);  // sparse: no disk or memory spent
  struct Case {
    std::string url;
    std::string errorFragment;
  };
  // Each fragment must occur in error(). Things that exist but are not regular files are refused
  // by type: /dev/zero would never end, and a plain open of a FIFO for reading waits for a writer.
  // A jar URL applies the same check to its package, and without "!/" it names no entry to read.
  const Case cases[] = {
      {"file://" + (dir_ / "missing.txt").string(), "missing.txt"},
      {"file://" + dir_.path().string(), "not a regular file"},
      {"file:///dev/zero", "not a regular file"},
      {"file://" + fifo, "not a regular file"},
      {"file://" + huge, "over the limit of 1073741824"},
      {"jar:file://" + fifo + "!/assets/files.txt", "not a regular file"},
      {"jar:file://" + apk + "!/assets/missing.txt", "assets/missing.txt"},
      {"jar:file://" + (dir_ / "nope.apk").string() + "!/assets/files.txt", "nope.apk"},
      {"jar:file://" + notZip + "!/assets/files.txt", "broken.apk"},
      {"jar:file://" + apk, "!/"},
      {"ftp://example.invalid/x", "unsupported URL scheme"},
      {"", "unsupported URL scheme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UrlRequest r(c.url);
    // Even a URL that could be refused at once, such as the empty one, reports through a
    // main-thread job, just as a success does.
    EXPECT_FALSE(r.isDone());
    ASSERT_TRUE(PumpUntilDone(r));
    EXPECT_NE(r.error().find(c.errorFragment), std::string::npos) << r.error();
    EXPECT_TRUE(r.bytes().empty());
  }
}

TEST_F(UrlRequestTest, HttpAnswersAndFailures) {
  qvtest::HttpTestServer server;
  server.SetFile("/version.txt", "7|1001|ch1:3");
  server.SetFile("/gone.txt", "x");
  server.SetFile("/cut.bin", std::string(40000, 'c'));
  server.SetFault("/cut.bin", HttpFault::ResetAfter(1000));
  struct Case {
    std::string path;
    std::string text;
    int status;
    std::string errorFragment;  // empty: success
  };
  // Status 200 alone does not mean success: the cut transfer is reset after the status has
  // arrived, so it ends with 200, an error and none of the partial body.
  const Case cases[] = {
      {"version.txt?v=20240102030405", "7|1001|ch1:3", 200, ""},
      {"missing.txt", "", 404, "HTTP 404 Not Found"},
      {"cut.bin", "", 200, "cut.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    UrlRequest r(server.Url(c.path));
    ASSERT_TRUE(PumpUntilDone(r));
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(r.responseCode(), c.status);
    if (c.errorFragment.empty()) {
      EXPECT_EQ(r.error(), "");
    } else {
      EXPECT_NE(r.error().find(c.errorFragment), std::string::npos) << r.error();
    }
  }
  // Requests ran one after another, so the front is the first case. Unlike a local URL, an HTTP
  // URL sends its query along.
  EXPECT_EQ(server.Requests().front(), "/version.txt?v=20240102030405");
}

TEST_F(UrlRequestTest, DisposeStopsAStalledRequestWithoutCompletion) {
  qvtest::HttpTestServer server;
  server.SetFile("/big.bin", std::string(50000, 'b'));
  server.SetFault("/big.bin", HttpFault::StallAfter(100));
  UrlRequest r(server.Url("big.bin"));
  int completions = 0;
  r.OnCompleted([&] { ++completions; });
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waiting until the server has the request makes Dispose hit a running transfer. Nothing is
  // pumped here, so completion cannot happen in the meantime.
  while (server.CountRequests("/big.bin") == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
  }
  r.Dispose();  // joins the worker: returns at once, not when the stall ends
  EXPECT_TRUE(r.isDisposed());
  MainThread::RunPending();
  EXPECT_FALSE(r.isDone());
  EXPECT_EQ(completions, 0);
  // Exactly one also catches a wait above that timed out, and shows that the broken transfer was
  // not retried.
  EXPECT_EQ(server.CountRequests("/big.bin"), 1);
}

// The worker's posted job can outlive the request; running it later must be harmless.
TEST_F(UrlRequestTest, DisposingARequestForAFifoReturns) {
  std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO is the file itself in one URL and the package in the other. There is no time bound
  // here: a destructor that waited on a blocked reader would hang the test.
  for (const std::string& url : {"file://" + fifo, "jar:file://" + fifo + "!/a"}) {
    auto r = std::make_unique<UrlRequest>(url);
    r.reset();
  }
  MainThread::RunPending();
}

TEST_F(UrlRequestTest, RequestDestroyedBeforeItsJobRuns) {
  std::string path = Put("a.txt", "a");
  auto r = std::make_unique<UrlRequest>("file://" + path);
  r.reset();  // joins the reader, whose job may already be queued
  MainThread::RunPending();
}

TEST(ZipFile, ListsAndReadsEntriesAndRejectsGarbage) {
  qv_test::ScratchDir dir{"qv_zip"};
  std::string path = dir.File("p.zip");
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  const std::string data(3000, 'z');
  zip_file_add(z, "a/b.txt", zip_source_buffer(z, data.data(), data.size(), 0), 0);
  ASSERT_EQ(zip_close(z), 0);

  std::string error;
  auto zf = ZipFile::Open(path, &error);
  ASSERT_NE(zf, nullptr) << error;
  EXPECT_EQ(zf->Entries(), std::vector<std::string>{"a/b.txt"});
  EXPECT_TRUE(zf->Contains("a/b.txt"));
  EXPECT_FALSE(zf->Contains("b.txt"));
  std::vector<uint8_t> out;
  ASSERT_TRUE(zf->Read("a/b.txt", &out, &error)) << error;
  EXPECT_EQ(std::string(out.begin(), out.end()), data);

  // A stored entry with one flipped byte fails its checksum.
  std::string stored = dir.File("s.zip");
  z = zip_open(stored.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  zip_int64_t idx = zip_file_add(z, "s.txt", zip_source_buffer(z, data.data(), data.size(), 0), 0);
  // Stored, not deflated, so the damaged byte is plain data and the checksum has to reveal it; in
  // a deflate stream the decoder itself might fail first.
  zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  ASSERT_EQ(zip_close(z), 0);
  {
    std::fstream f(stored, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);  // past the 30-byte local header and the name: inside the entry's data
    f.put('!');
  }
  EXPECT_FALSE(ReadZipEntry(stored, "s.txt", &out, &error));
  EXPECT_NE(error.find("s.txt"), std::string::npos) << error;
  // out still held the 3000 bytes of the read above, so this shows that a failed read clears it.
  EXPECT_TRUE(out.empty());

  // Truncating the archive loses its central directory: opening must fail, not crash.
  fs::resize_file(path, fs::file_size(path) / 2);
  EXPECT_FALSE(ReadZipEntry(path, "a/b.txt", &out, &error));
  EXPECT_NE(error.find("p.zip"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());
}

// Rewrites the sizes an archive's headers claim for its only entry (local header and central directory).
void ClaimSizes(const std::string& path, uint32_t size, std::optional<uint32_t> compressedSize) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Zip headers are little-endian, so the lowest byte goes first: 3001 is 0x0BB9 and is written as
  // B9 0B 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  // Field offsets from each header's signature: compressed size, then size.
  for (auto [sig, comp] : {std::pair<std::string_view, size_t>{"PK\3\4", 18}, {"PK\1\2", 20}}) {
    size_t at = bytes.find(sig);
    ASSERT_NE(at, std::string::npos);
    // The size follows the four-byte compressed size: at 18 + 4 = 22 in the local header and 20 +
    // 4 = 24 in the central one. Both copies are changed so that they agree.
    put32(at + comp + 4, size);
    if (compressedSize) put32(at + comp, *compressedSize);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ZipFile, AnEntryOfSeveralMegabytesReadsWhole) {
  std::string dir = (fs::temp_directory_path() / "qv_zipbig_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  std::string data(5 << 20, '\0');  // past the reader's first chunk, and not a multiple of it doubled
  // The pattern repeats every 251 bytes, which does not divide a power-of-two chunk size, so
  // swapped or repeated chunks change the content.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  data.resize(data.size() - 3);
  std::string path = dir + "/big.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  zip_file_add(z, "big.bin", zip_source_buffer(z, data.data(), data.size(), 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(ReadZipEntry(path, "big.bin", &out, &error)) << error;
  EXPECT_TRUE(std::string(out.begin(), out.end()) == data);
  fs::remove_all(dir);
}

TEST(ZipFile, AnEntryClaimingMoreThanItHoldsFailsWithoutAllocatingTheClaim) {
  std::string dir = (fs::temp_directory_path() / "qv_zipclaim_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string data(3000, 'z');
  // Each archive really holds 3000 bytes. If only the size is raised, opening works and the
  // shortfall shows when the data ends: 3001 claimed, 3000 read. If the compressed size is raised
  // as well, the stored entry would reach past the end of the file, so opening the archive already
  // fails.
  struct Case {
    const char* name;
    bool stored;
    uint32_t size;
    std::optional<uint32_t> compressedSize;
    const char* why;
  } cases[] = {
      // Not 0xFFFFFFFF: that value sends the reader to a zip64 field.
      {"deflated_4g.zip", false, 0xFFFFFFF0u, std::nullopt, "ends after 3000 of the 4294967280 bytes"},
      {"deflated_one_more.zip", false, 3001, std::nullopt, "ends after 3000 of the 3001 bytes"},
      {"stored_4g.zip", true, 0xFFFFFFF0u, std::nullopt, "ends after 3000 of the 4294967280 bytes"},
      {"stored_4g_both.zip", true, 0xFFFFFFF0u, 0xFFFFFFF0u, "cannot open zip"},  // beyond the file
  };
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    zip_int64_t idx = zip_file_add(z, "big.bin", zip_source_buffer(z, data.data(), data.size(), 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), c.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    ASSERT_EQ(zip_close(z), 0);
    ClaimSizes(path, c.size, c.compressedSize);

    std::vector<uint8_t> out{1};
    std::string error;
    EXPECT_FALSE(ReadZipEntry(path, "big.bin", &out, &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
