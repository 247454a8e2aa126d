// ChildProcess: one program run by a test, its standard output and error written to files.
// Lifetime: a process still running when the object goes is killed (SIGKILL) and reaped, so a
// failing test never leaves a client or a server behind. Main thread only.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

class ChildProcess {
 public:
  // Starts `binary args...` in `cwd` (empty: the test's own); output goes to `outFile` / `errFile`.
  ChildProcess(const std::string& binary, const std::vector<std::string>& args, const fs::path& outFile,
               const fs::path& errFile, const fs::path& cwd = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Exit status once ended: the exit code, or 128 + signal. None while it runs.
  std::optional<int> Poll();
  // Waits up to `seconds` (a safety limit, not a measurement); on expiry kills it and returns none.
  std::optional<int> Wait(double seconds);
  void Signal(int sig);
  std::string Output() const;
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  fs::path out_, err_;
};

// Runs a program to its end (killed after `seconds`); the result with its output.
struct RunResult {
  int code = -1;  // -1: did not start or did not end in time
  std::string out, err;
};
RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args, const fs::path& scratch,
                     double seconds = 120, const fs::path& cwd = {});

}  // namespace e2e
