// CrashReporter: the crash reporting service. With its exception handler on, a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or an uncaught C++ exception writes one report file and then lets the
// process die as it would have: the default action of the signal is restored and the signal raised
// again. A report holds the time, the signal or the exception's message and a stack trace.
//
// Reports go to <persistent data directory>/crash_reports/crash-<yyyyMMdd-HHmmss>-<pid>.txt unless
// SetReportDirectory chose another folder; the folder is fixed when the handler is switched on, because
// the signal path must not allocate. Debug mode on also prints each report's path to standard error;
// off keeps the service quiet.
//
// Process-wide. Configure from the main thread; the handlers run on whatever thread crashed.
#pragma once
#include <string>
#include <string_view>

namespace engine {

class CrashReporter {
 public:
  static void SetDebugMode(bool on);
  static bool debugMode();
  // Installs (true) or removes (false) the signal handlers and the terminate handler.
  static void SetExceptionHandler(bool on);
  static bool exceptionHandler();
  // Empty: the default folder below the persistent data directory. Takes effect at the next
  // SetExceptionHandler(true).
  static void SetReportDirectory(std::string dir);
  static std::string reportDirectory();

  // Writes a report with `reason` now and returns its path ("" when it could not be written).
  // Async-signal-safe once the handler is on; callable without it too.
  static std::string WriteReport(std::string_view reason);
};

}  // namespace engine
