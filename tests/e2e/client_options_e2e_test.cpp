// qvclient's exit status for help, bad options and a fatal start-up error, and that a refused
// command line leaves nothing on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/support/e2e_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

class ClientOptionsTest : public E2eTest {};

TEST_F(ClientOptionsTest, ExitStatusNamesTheProblem) {
  if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  fs::create_directories(scratch_ / "app");
  const std::string app = (scratch_ / "app").string();
  const std::string persistent = (scratch_ / "persistent").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // expected in standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"--persistent-dir", persistent}, 2, "--app-dir"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--platform", "linux"}, 2, "--platform"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--platform", "android"}, 2, "--apk"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--screen", "1080"}, 2, "--screen"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--max-frames", "-1"}, 2, "--max-frames"},
      {{"--app-dir", (scratch_ / "missing").string(), "--persistent-dir", persistent}, 1, "--app-dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = RunProgram(ClientBinary(), c.args, scratch_.path(), 60);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
    if (c.code == 0) {
      EXPECT_THAT(r.out, HasSubstr("--update-url"));
    }
    if (c.code == 2) {
      EXPECT_FALSE(fs::exists(persistent)) << "a refused command line wrote files";
    }
  }
}

}  // namespace
}  // namespace e2e
