/*
 * Starts a program with posix_spawn, sends its output to two files and follows it with waitpid
 * until it has been reaped. The pid and the stored status carry the state: no pid means it never
 * started, and a stored status means it has been reaped and the pid must not be used again. Poll,
 * Wait, Signal and the destructor all go by that rule. RunProgram wraps start, wait and reading
 * the output in one call.
 */
#include "tests/e2e/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// A file that can't be opened reads as an empty string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Exit code 3 stays 3, while death by SIGKILL (9) becomes 137.
int Decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ChildProcess::ChildProcess(const std::string& binary, const std::vector<std::string>& args, const fs::path& outFile,
                           const fs::path& errFile, const fs::path& cwd)
    : out_(outFile), err_(errFile) {
  // The array borrows the callers' strings, which live until the spawn call returns; the closing
  // null marks its end.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so relative output paths are opened from the
  // test's own folder before the child changes to `cwd`.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // posix_spawn returns an error number and may leave the pid unspecified, so it is set back to -1
  // for started().
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ChildProcess::Poll() {
  // A reaped pid may be given to another process, so the stored status is returned without asking
  // the system again.
  if (pid_ <= 0 || status_) return status_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = Decode(status);
  return status_;
}

std::optional<int> ChildProcess::Wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0 && !Poll()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // Marks the child as reaped so that nobody signals it again. This call returns none, but a
      // later Poll or Wait returns -1.
      status_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

void ChildProcess::Signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

std::string ChildProcess::Output() const { return Slurp(out_); }
std::string ChildProcess::Errors() const { return Slurp(err_); }

RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args, const fs::path& scratch,
                     double seconds, const fs::path& cwd) {
  // Numbers the output files run0, run1 and so on, so runs sharing a scratch folder don't
  // overwrite each other's output.
  static std::atomic<int> n{0};
  const std::string stem = "run" + std::to_string(n++);
  ChildProcess p(binary, args, scratch / (stem + ".out"), scratch / (stem + ".err"), cwd);
  RunResult r;
  if (!p.started()) return r;
  r.code = p.Wait(seconds).value_or(-1);
  r.out = p.Output();
  r.err = p.Errors();
  return r;
}

}  // namespace e2e
