// qvpack's strict reading of a build's control files: the client's reading, with the first line it
// would stumble over reported by file and line.
#include "tools/qvpack/control_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvpack {
namespace {

using ::testing::HasSubstr;

TEST(QvpackControlFiles, ListProblemsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;  // empty: read without error
  };
  const Case cases[] = {
      {"a|m|1|a\r\n\nshort|x\nb| m |2|b \n", ""},
      {"a|m|1|a\n\nb|m|x|b\n", "files.txt line 3: the size is not a number"},
      {"a|m|-1|a\n", "files.txt line 1: the size is not a number"},
      {"a|m|1|a\nb|m|1|../b\n", "files.txt line 2: the path \"../b\" leaves the folder"},
      {"a|m|1|c:/a\n", "leaves the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ResourceFile> out;
    std::string error;
    const bool ok = ParseFilesTxt(c.text, "files.txt", out, error);
    EXPECT_EQ(ok, *c.error == '\0');
    if (!ok) {
      EXPECT_THAT(error, HasSubstr(c.error));
    }
  }
  std::vector<ResourceFile> out;
  std::string error;
  // Reads the first case again for its values: two of its four lines become entries, and the
  // spaces around "m" and after "b" are trimmed.
  ASSERT_TRUE(ParseFilesTxt("a|m|1|a\r\n\nshort|x\nb| m |2|b \n", "files.txt", out, error));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].md5, "m");
  EXPECT_EQ(out[1].size, 2);
  EXPECT_EQ(out[1].path, "b");
}

TEST(QvpackControlFiles, VersionProblemNamesTheFile) {
  ::VersionInfo v;
  std::string error;
  EXPECT_FALSE(ParseVersionTxt("x|1001", "build/version.txt", v, error));
  // The message carries the label passed in; the text itself comes from memory, so no such file
  // needs to exist.
  EXPECT_EQ(error, "build/version.txt: the package version is not a number");
  ASSERT_TRUE(ParseVersionTxt("3|1001|201:b6", "version.txt", v, error)) << error;
  EXPECT_EQ(v.packageVersion, 3);
  EXPECT_EQ(v.gameVersion, "1001");
  // What follows the second bar goes into channels, with each entry kept as unsplit text.
  EXPECT_EQ(v.channels, std::vector<std::string>{"201:b6"});
}

}  // namespace
}  // namespace qvpack
