// Runs the built qvpack program: the exit codes scripts rely on, and `serve` with a free port, a real
// request and a clean stop on SIGTERM and SIGINT.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "tests/tools/qvpack/support/pack_fixtures.h"

// POSIX leaves this declaration to the program; the constructor passes it on so that the child
// inherits the test's environment.
extern char** environ;

namespace {

using qvpack_test::WriteFile;
using ::testing::HasSubstr;

// The program with its standard output on a pipe; killed and reaped if a test leaves it running.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The argument pointers borrow from `args` and from the binary's path, which both outlive the
    // spawn call; the closing null ends the list.
    std::vector<char*> argv{const_cast<char*>(QVPACK_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, QVPACK_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end, or reads would never reach end of file
    // after the child exits and Finish would hang.
    close(fds[1]);
    out_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Reads output until a full line starts with `prefix`; bounded so a broken program cannot hang the test.
  std::optional<std::string> WaitForLine(const std::string& prefix) {
    // A silent program is given up after 200 polls of 100 ms, about 20 seconds; rounds that bring
    // data use up the count too.
    for (int rounds = 0; rounds < 200; ++rounds) {
      for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        line_ = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        text_ += line_ + "\n";
        // Text after this line stays in pending_, so the next call continues from there. Lines
        // passed over are not searched again, but text_ keeps them for messages and checks.
        if (line_.rfind(prefix, 0) == 0) return line_;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
    }
    return std::nullopt;
  }
  // The exit status after the program ended by itself or through `sig`.
  int Finish(int sig = 0) {
    if (sig) kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Stops the destructor from signalling a pid that the system may have given to another process
    // by then.
    reaped_ = true;
    char buf[4096];
    for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) pending_.append(buf, static_cast<size_t>(n));
    text_ += pending_;
    // Death by a signal reads as 128 plus its number, as in a shell: an unhandled SIGTERM (15)
    // gives 143, which no expected code here equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& text() const { return text_; }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string pending_, line_, text_;
};

TEST(QvpackProgramTest, ExitCodesForHelpBadOptionsAndFailure) {
  qv_test::ScratchDir dir;
  WriteFile(dir / "src/lua/Main.lua", "function Main( end");
  // 2 is expected for a command line that is incomplete or has a bad option, 1 for a well-formed
  // command whose work fails, here on broken Lua or an absent bundle.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--help"}, 0},
      {{"serve", "--help"}, 0},
      {{"build"}, 2},
      {{"list", "x", "--key", "1234567"}, 2},
      {{"build", (dir / "src").string(), (dir / "out").string()}, 1},
      {{"list", (dir / "missing.assetbundle").string()}, 1},
  };
  for (const auto& [args, code] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Program p(args);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.Finish(), code);
  }
}

TEST(QvpackProgramTest, ServePicksAFreePortAnswersAndStopsOnSignals) {
  qv_test::ScratchDir dir;
  WriteFile(dir / "www/version.txt", "3|1001|201:b7");
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // Port 0 asks for a free port, so the real number has to be read from the \"Serving\" line
    // before a request can be sent.
    Program p({"serve", (dir / "www").string(), "--port", "0"});
    ASSERT_TRUE(p.started());
    auto line = p.WaitForLine("Serving ");
    ASSERT_TRUE(line) << p.text();
    const std::string host = "at http://127.0.0.1:";
    const size_t at = line->find(host);
    ASSERT_NE(at, std::string::npos) << *line;
    const int port = std::atoi(line->c_str() + at + host.size());
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/version.txt?v=20261223010203");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "3|1001|201:b7");
    // The path climbs out of the root and back to a file that exists, so a 403 shows that the
    // climb itself is refused.
    auto refused = client.Get("/../www/version.txt");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_TRUE(p.WaitForLine("GET /../www/version.txt 403 ")) << p.text();
    // 0 means the program caught the signal and ended by itself.
    EXPECT_EQ(p.Finish(sig), 0);
    // The 13 is the size of the body in bytes. Checked after Finish, when text_ holds all the
    // output.
    EXPECT_THAT(p.text(), HasSubstr("GET /version.txt?v=20261223010203 200 13\n"));
  }
}

}  // namespace
