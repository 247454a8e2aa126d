// Files the tests take from Debian packages (fonts). A missing one fails the test with the package to
// install, instead of a null object crashing it further down.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qv_test {

struct SystemFile {
  const char* path;
  const char* package;
};

inline constexpr SystemFile kLatinFont{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"};
inline constexpr SystemFile kChineseFont{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "fonts-wqy-microhei"};

// Use as ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont)).
inline ::testing::AssertionResult Installed(const SystemFile& f) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(f.path, ec)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << f.path << " is missing: install the Debian package " << f.package
                                       << " (bash scripts/deps.sh installs it)";
}

}  // namespace qv_test
