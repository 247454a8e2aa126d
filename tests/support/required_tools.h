// Programs the end-to-end tests run (nginx, the built qvclient). A missing one skips the test on a
// developer's machine, but fails it where the environment variable CI is "true": there a missing
// program is a broken install, which must not pass as a skip.
//
//   if (!NginxServer::Binary()) QV_SKIP_OR_FAIL(qv_test::kMissingNginx);
//
// QV_SKIP_OR_FAIL returns from the enclosing function (a test body or SetUp), as GTEST_SKIP does.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace qv_test {

inline bool MissingToolFails() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

inline constexpr const char* kMissingClient = "the qvclient program of this build is missing";
inline constexpr const char* kMissingNginx =
    "nginx is not installed: install the Debian package nginx (bash scripts/deps.sh installs it)";

// An empty path is a program the build did not make.
inline bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

}  // namespace qv_test

#define QV_SKIP_OR_FAIL(reason)                                                                                        \
  do {                                                                                                                 \
    if (::qv_test::MissingToolFails()) GTEST_FAIL() << (reason) << " (with CI=true a missing program fails the test)"; \
    GTEST_SKIP() << (reason);                                                                                          \
  } while (false)
