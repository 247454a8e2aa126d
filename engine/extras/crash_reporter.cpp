/*
 * Turns a fatal signal or a call to std::terminate into a text report on disk. SetExceptionHandler
 * installs or removes the hooks; OnSignal and OnTerminate each build a reason and pass it to
 * WriteReport, which can also be called directly. They share one State object, whose reported flag
 * lets only the first of them write. Install must fix the directory before it sets the handlers,
 * because WriteReport takes the folder from State's fixed array while they are on.
 */
#include "engine/extras/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/platform/application.h"

namespace engine {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Everything the signal path reads is fixed-size and filled before the handlers go in.
struct State {
  std::atomic<bool> debug{false};
  std::atomic<bool> installed{false};
  std::atomic<bool> reported{false};  // a terminate report is written; the abort that follows adds none
  std::atomic<int> sequence{0};
  std::string chosenDir;
  char dir[1024] = {0};
  // Entry i is the action kSignals[i] had before Install; Uninstall puts it back by the same
  // index.
  struct sigaction previous[kSignalCount];
  std::terminate_handler previousTerminate = nullptr;
  alignas(16) char altStack[64 * 1024];
};

State& S() {
  static State s;
  return s;
}

// Appends text to a fixed buffer; never allocates.
struct Buf {
  char* p;
  size_t cap;
  size_t n = 0;
  // The size must be at least 1, since the terminator is written at once. Text that does not fit
  // is cut off, and one byte stays reserved for the terminator.
  Buf(char* data, size_t size) : p(data), cap(size) { p[0] = 0; }
  Buf& Add(const char* s) {
    while (*s && n + 1 < cap) p[n++] = *s++;
    p[n] = 0;
    return *this;
  }
  // Digits are collected lowest first, padded with zeros up to width, then copied out in reverse:
  // Num(7, 2) appends "07". A 64-bit value has at most 20 digits, so it fits.
  Buf& Num(uint64_t v, int width = 1) {
    char digits[24];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && k < 23);
    while (k < width && k < 23) digits[k++] = '0';
    while (k > 0 && n + 1 < cap) p[n++] = digits[--k];
    p[n] = 0;
    return *this;
  }
};

// UTC calendar fields of a time stamp without the C library (localtime is not signal-safe).
void CivilFromEpoch(int64_t t, int& y, unsigned& mo, unsigned& d, unsigned& h, unsigned& mi, unsigned& s) {
  int64_t days = t / 86400, rem = t % 86400;
  // Division truncates towards zero, so a time before 1970 needs a borrow: t = -1 gives days 0 and
  // rem -1, which become day -1 and second 86399.
  if (rem < 0) rem += 86400, --days;
  h = static_cast<unsigned>(rem / 3600), mi = static_cast<unsigned>(rem % 3600 / 60),
  s = static_cast<unsigned>(rem % 60);
  // Shifts the day count to start at 1 March of year 0, which puts the leap day at the end of each
  // counted year. For t = 0, days is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, giving
  // day 1, month 1 and year 369 + 1600 + 1 = 1970.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  mo = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  y = static_cast<int>(yoe + era * 400 + (mo <= 2));
}

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "unknown signal";
  }
}

// Resolves the report folder into the fixed array. A failure to create it is not reported here; it
// shows when WriteReport cannot open its file and returns an empty path.
void FixDirectory() {
  State& st = S();
  std::string dir = st.chosenDir;
  if (dir.empty()) dir = Application::persistentDataPath() + "/crash_reports";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Buf b(st.dir, sizeof st.dir);
  b.Add(dir.c_str());
}

// The signal is blocked while its own handler runs, so the raised one stays pending until this
// function returns and then takes the default action.
void OnSignal(int sig) {
  State& st = S();
  if (!st.reported.exchange(true)) {
    char reason[96];
    Buf(reason, sizeof reason).Add("fatal signal ").Num(static_cast<uint64_t>(sig)).Add(" ").Add(SignalName(sig));
    CrashReporter::WriteReport(reason);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnTerminate() {
  State& st = S();
  std::string reason = "uncaught exception";
  if (std::exception_ptr e = std::current_exception()) {
    // Rethrowing is the way to reach the object behind an exception_ptr, and so its message.
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reason += ": ";
      reason += x.what();
    } catch (...) {
      reason += " of a type that is not std::exception";
    }
  } else {
    reason = "std::terminate called without an exception";
  }
  if (!st.reported.exchange(true)) CrashReporter::WriteReport(reason);
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void Install() {
  State& st = S();
  FixDirectory();
  void* warm[1];
  ::backtrace(warm, 1);  // loads the unwinder now; the first call allocates
  stack_t ss{};
  ss.ss_sp = st.altStack;
  ss.ss_size = sizeof st.altStack;
  ::sigaltstack(&ss, nullptr);  // a stack overflow still gets its report
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Makes the handler run on the alternate stack registered above; on an overflowed stack it would
  // fault again.
  sa.sa_flags = SA_ONSTACK;
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &sa, &st.previous[i]);
  st.previousTerminate = std::set_terminate(OnTerminate);
}

void Uninstall() {
  State& st = S();
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &st.previous[i], nullptr);
  std::set_terminate(st.previousTerminate);
}

}  // namespace

void CrashReporter::SetDebugMode(bool on) { S().debug = on; }
bool CrashReporter::debugMode() { return S().debug; }
bool CrashReporter::exceptionHandler() { return S().installed; }

void CrashReporter::SetExceptionHandler(bool on) {
  State& st = S();
  // Installing twice would save OnSignal and OnTerminate as the previous handlers, and Uninstall
  // would then restore them instead of the real ones.
  if (on == st.installed.load()) {
    if (on) FixDirectory();  // picks up a new report folder
    return;
  }
  if (on) {
    Install();
  } else {
    Uninstall();
  }
  st.installed = on;
  // Each switch on or off allows a new report from the handlers.
  st.reported = false;
}

void CrashReporter::SetReportDirectory(std::string dir) { S().chosenDir = std::move(dir); }

std::string CrashReporter::reportDirectory() {
  State& st = S();
  // While the handlers are on, this is the folder in use, even if SetReportDirectory has since
  // chosen another.
  if (st.installed) return st.dir;
  return st.chosenDir.empty() ? Application::persistentDataPath() + "/crash_reports" : st.chosenDir;
}

std::string CrashReporter::WriteReport(std::string_view reason) {
  State& st = S();
  if (!st.installed) FixDirectory();
  int64_t now = static_cast<int64_t>(::time(nullptr));
  int y;
  unsigned mo, d, h, mi, s;
  CivilFromEpoch(now, y, mo, d, h, mi, s);
  char stamp[40];
  Buf(stamp, sizeof stamp)
      .Num(static_cast<uint64_t>(y), 4)
      .Num(mo, 2)
      .Num(d, 2)
      .Add("-")
      .Num(h, 2)
      .Num(mi, 2)
      .Num(s, 2);
  // Holds the longest st.dir (1023 characters) plus the file name, so the name is not cut off.
  char path[1200];
  Buf(path, sizeof path)
      .Add(st.dir)
      .Add("/crash-")
      .Add(stamp)
      .Add("-")
      .Num(static_cast<uint64_t>(::getpid()))
      .Add("-")
      .Num(static_cast<uint64_t>(st.sequence.fetch_add(1)))
      .Add(".txt");
  // O_EXCL refuses an existing file, so no earlier report is overwritten. The process id and
  // sequence number keep names apart within one second.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return {};
  char head[160];
  Buf(head, sizeof head)
      .Add("time: ")
      .Num(static_cast<uint64_t>(y), 4)
      .Add("-")
      .Num(mo, 2)
      .Add("-")
      .Num(d, 2)
      .Add(" ")
      .Num(h, 2)
      .Add(":")
      .Num(mi, 2)
      .Add(":")
      .Num(s, 2)
      .Add(" UTC\nreason: ");
  WriteAll(fd, head, std::strlen(head));
  WriteAll(fd, reason.data(), reason.size());
  const char stackHead[] = "\nstack:\n";
  WriteAll(fd, stackHead, sizeof stackHead - 1);
  // Deeper stacks are cut at 64 frames. backtrace_symbols_fd writes the lines straight to the
  // descriptor, whereas backtrace_symbols would allocate an array for them.
  void* frames[64];
  int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, fd);
  ::close(fd);
  if (st.debug) {
    const char note[] = "crash report written: ";
    WriteAll(2, note, sizeof note - 1);
    WriteAll(2, path, std::strlen(path));
    WriteAll(2, "\n", 1);
  }
  return path;
}

}  // namespace engine
