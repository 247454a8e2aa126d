/*
 * Crashes forked child processes on purpose and checks, from the surviving parent, which signal
 * ended each child and what report text it left in a scratch folder. The fixture points the
 * reporter at that folder before each test, and a child inherits the setting through fork. The
 * files and the wait status are the only things that come back, so assertions run in the parent.
 */
#include "engine/extras/crash_reporter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::CrashReporter::SetReportDirectory(dir.string()); }
  // Both settings are static and would carry over into the next test in this process.
  void TearDown() override {
    engine::CrashReporter::SetExceptionHandler(false);
    engine::CrashReporter::SetReportDirectory("");
  }

  // Runs `crash` in a child process with the handler on; returns the signal that ended the child.
  int CrashInChild(const std::function<void()>& crash) {
    pid_t pid = ::fork();
    if (pid == 0) {
      engine::CrashReporter::SetExceptionHandler(true);
      crash();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child whose `crash` returned left through _exit(0), which gives 0 here and so fails a
    // comparison with an expected signal.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    // The folder is missing until a report is written; directory_iterator would throw on it.
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      out.push_back(ss.str());
    }
    return out;
  }

  qv_test::ScratchDir scratch{"qv_crash"};
  const fs::path dir = scratch / "reports";  // the reporter makes it
};

TEST_F(CrashReporterTest, FatalSignalsWriteOneReportAndStillEndTheProcess) {
  struct Case {
    int sig;
    const char* name;
  };
  for (Case c : {Case{SIGSEGV, "SIGSEGV"}, Case{SIGABRT, "SIGABRT"}, Case{SIGFPE, "SIGFPE"}}) {
    SCOPED_TRACE(c.name);
    // Starting without the folder ties the count of one report to this signal alone.
    fs::remove_all(dir);
    EXPECT_EQ(CrashInChild([&] { ::raise(c.sig); }), c.sig);
    std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("time: "), std::string::npos);
    EXPECT_NE(reports[0].find(std::string("reason: fatal signal ") + std::to_string(c.sig) + " " + c.name),
              std::string::npos);
    EXPECT_NE(reports[0].find("stack:\n"), std::string::npos);
    // The heading is 7 characters long, so a size above its position plus 8 means at least two
    // characters follow it.
    EXPECT_GT(reports[0].size(), reports[0].find("stack:\n") + 8);  // at least one frame
  }
}

TEST_F(CrashReporterTest, UncaughtExceptionReportsItsMessageOnce) {
  // Off the test runner's thread, so nothing catches it on the way out.
  EXPECT_EQ(CrashInChild([] { std::thread([] { throw std::runtime_error("bundle index broken"); }).join(); }), SIGABRT);
  std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);  // the abort that follows adds no second report
  EXPECT_NE(reports[0].find("reason: uncaught exception: bundle index broken"), std::string::npos);
}

TEST_F(CrashReporterTest, HandlerOffLeavesNoReport) {
  pid_t pid = ::fork();
  if (pid == 0) {
    engine::CrashReporter::SetExceptionHandler(true);
    // Switching on first makes this a test of switching off, not of a handler that was never
    // installed.
    engine::CrashReporter::SetExceptionHandler(false);
    ::signal(SIGABRT, SIG_DFL);
    ::raise(SIGABRT);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CrashReporterTest, WriteReportNamesTheFileItWrote) {
  std::string a = engine::CrashReporter::WriteReport("first");
  std::string b = engine::CrashReporter::WriteReport("second");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);  // two reports in one second do not overwrite each other
  EXPECT_EQ(fs::path(a).parent_path(), dir);
  EXPECT_EQ(Reports().size(), 2u);
}

}  // namespace
