/*
 * Starts a real file server on the loopback address and talks to it over HTTP, checking statuses,
 * bodies and the log line written for a request. The fixture serves root_ and keeps a secret file
 * just outside it, which the refusal test tries to reach by several paths. A server whose folder
 * does not exist must fail in Start with that folder named.
 */
#include "tools/qvpack/serve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sstream>

#include "tests/tools/qvpack/support/pack_fixtures.h"

namespace qvpack {
namespace {

namespace fs = std::filesystem;
using qvpack_test::WriteFile;

// The log stream is read only after Stop, when the server's threads are joined.
class QvpackServeTest : public ::testing::Test {
 protected:
  // The secret lies beside the served folder, and link.txt points to it from inside, so it can be
  // tried for both by climbing out and by following a link. Port 0 lets the system pick a free
  // port, which port() then reports.
  void SetUp() override {
    WriteFile(root_ / "version.txt", "3|1001");
    WriteFile(root_ / "1001/files.txt", "a|b|1|c\n");
    WriteFile(dir_ / "secret.txt", "outside");
    fs::create_symlink(dir_ / "secret.txt", root_ / "link.txt");
    std::string error;
    ASSERT_TRUE(server_.Start("127.0.0.1", 0, error)) << error;
    ASSERT_GT(server_.port(), 0);
  }

  qv_test::ScratchDir dir_;
  fs::path root_ = dir_ / "www";
  std::ostringstream log_;
  // Declared last, so it is destroyed first, before the log stream and the scratch folder it was
  // given.
  FileServer server_{root_, log_};
};

TEST_F(QvpackServeTest, AnswersFilesAndLogsEachRequestWithItsQuery) {
  httplib::Client client("127.0.0.1", server_.port());
  auto res = client.Get("/1001/files.txt?v=20261223113000");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "a|b|1|c\n");
  auto head = client.Head("/version.txt");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "6");
  server_.Stop();
  // The last number is the body size: "a|b|1|c" and its line break make 8 bytes, and "3|1001"
  // makes 6, which HEAD reports although it sends no body.
  EXPECT_THAT(log_.str(), ::testing::HasSubstr("GET /1001/files.txt?v=20261223113000 200 8\n"));
  EXPECT_THAT(log_.str(), ::testing::HasSubstr("HEAD /version.txt 200 6\n"));
}

TEST_F(QvpackServeTest, RefusesPathsLeavingTheFolder) {
  httplib::Client client("127.0.0.1", server_.port());
  client.set_url_encode(false);  // send the targets exactly as written
  // Leaving the folder gives 403, also when the dots are percent-encoded or a link leads out. A
  // missing file and a plain folder give 404. The last path contains a dot segment but stays
  // inside, so it is served.
  const std::pair<const char*, int> cases[] = {
      {"/../secret.txt", 403},    {"/1001/../../secret.txt", 403}, {"/%2e%2e/secret.txt", 403},
      {"/link.txt", 403},         {"/missing.txt", 404},           {"/1001", 404},
      {"/./1001/files.txt", 200},
  };
  for (const auto& [target, status] : cases) {
    SCOPED_TRACE(target);
    auto res = client.Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status);
    EXPECT_THAT(res->body, ::testing::Not(::testing::HasSubstr("outside")));
  }
}

TEST(QvpackServeStartTest, FailsClearlyOnAFolderThatIsNotThere) {
  std::ostringstream log;
  FileServer server("/nonexistent/qvpack", log);
  std::string error;
  EXPECT_FALSE(server.Start("127.0.0.1", 0, error));
  EXPECT_THAT(error, ::testing::HasSubstr("/nonexistent/qvpack"));
}

}  // namespace
}  // namespace qvpack
