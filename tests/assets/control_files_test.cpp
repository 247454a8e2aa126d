/*
 * Pins down the text formats of the update's control files: decimal numbers, the resource list
 * with its '|' fields, and the version file, plus the check on relative paths. Most tests walk a
 * table of inputs and expected results. Parsing a list line only splits it, while EntryMd5,
 * EntrySize and EntryPath interpret the fields, so a line with an unusable size is still an entry.
 */
#include "assets/control_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/file_util.h"

namespace {

// Blanks and line ends around the number and a single sign are accepted, but anything else left
// over rejects the whole text. An empty optional keeps "not a number" apart from 0. One past
// INT64_MAX is rejected, neither wrapped nor clamped.
TEST(ControlFiles, DecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"12", 12},
      {" -7 ", -7},
      {"+3", 3},
      {"5\r\n", 5},
      {"9223372036854775807", INT64_MAX},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"12a", std::nullopt},
      {"1e3", std::nullopt},
      {"1 2", std::nullopt},
      {"+-1", std::nullopt},
      {"9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// The same list with both kinds of line end must give the same entries. Of its four lines the
// blank one and the one with three fields are dropped, which leaves a and b.
TEST(ControlFiles, ListLinesDropCarriageReturnsAndShortLines) {
  std::vector<ResourceEntry> a = ParseResourceList("a|m1|1|lua/a\r\n\r\nshort|x|1\r\nb|m2|2|net/b\r\n");
  std::vector<ResourceEntry> b = ParseResourceList("a|m1|1|lua/a\n\nshort|x|1\nb|m2|2|net/b\n");
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].path, b[i].path);
  }
  // The path is the last field, so a carriage return left on the line would show up here.
  EXPECT_EQ(a[1].path, "net/b");
}

TEST(ControlFiles, EntryFieldsAsTheUpdateReadsThem) {
  struct Case {
    const char* line;
    const char* md5;
    std::optional<int64_t> size;
    const char* path;
  };
  // A size must be a decimal that is not negative: "-1" is a valid number for ParseDecimal but no
  // size.
  const Case cases[] = {
      {"a|m1|12|lua/a", "m1", 12, "lua/a"},
      {"a| m1\t| 12 |lua/a \t", "m1", 12, "lua/a"},  // blanks around the MD5 and size, after the path
      {"a|m1|+3|lua/a|extra", "m1", 3, "lua/a"},     // fields past the fourth are ignored
      {"a|m1|-1|lua/a", "m1", std::nullopt, "lua/a"},
      {"a|m1|+-1|lua/a", "m1", std::nullopt, "lua/a"},
      {"a|m1|1k|lua/a", "m1", std::nullopt, "lua/a"},
      {"a|m1||lua/a", "m1", std::nullopt, "lua/a"},
      {"a|m1|1| lua/a", "m1", 1, " lua/a"},  // leading blanks are part of the path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<ResourceEntry> e = ParseResourceLine(c.line);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "a");
    EXPECT_EQ(EntryMd5(*e), c.md5);
    EXPECT_EQ(EntrySize(*e), c.size);
    EXPECT_EQ(EntryPath(*e), c.path);
  }
}

// The fields are the package version, the game version and then any number of review entries. Only
// the first is required: with " 4\n" the game version falls back to "0". A first field that is no
// number fails the parse, and the reason quotes it.
TEST(ControlFiles, VersionFileFields) {
  auto full = ParseVersionFile("3|v3|0:b1|7:b2\n");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->packageVersion, 3);
  EXPECT_EQ(full->gameVersion, "v3");
  EXPECT_EQ(full->channels, (std::vector<std::string>{"0:b1", "7:b2\n"}));  // kept as written
  EXPECT_EQ(ReviewEntries("3|v3|0:b1|7:b2\n"), full->channels);
  EXPECT_TRUE(ReviewEntries("3|v3").empty());
  auto bare = ParseVersionFile(" 4\n");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->gameVersion, "0");
  std::string why;
  EXPECT_FALSE(ParseVersionFile("x|v1", &why));
  EXPECT_NE(why.find("'x'"), std::string::npos);
}

// What a writer produces is what the client reads back, byte for byte where the format is fixed.
TEST(ControlFiles, WrittenFilesReadBack) {
  // The first file has size 0, which must be written as a number and read back as 0, not as a
  // missing size.
  const std::vector<ResourceFile> files = {{"lua/a.bytes", "0123456789abcdef0123456789abcdef", 0, "lua/a.bytes"},
                                           {"zzq_res/b.png", "fedcba9876543210fedcba9876543210", 70, "zzq_res/b.png"}};
  const std::string list = FormatResourceList(files);
  EXPECT_EQ(list,
            "lua/a.bytes|0123456789abcdef0123456789abcdef|0|lua/a.bytes\n"
            "zzq_res/b.png|fedcba9876543210fedcba9876543210|70|zzq_res/b.png\n");
  std::vector<ResourceEntry> read = ParseResourceList(list);
  ASSERT_EQ(read.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(read[i].name, files[i].name);
    EXPECT_EQ(EntryMd5(read[i]), files[i].md5);
    EXPECT_EQ(EntrySize(read[i]), files[i].size);
    EXPECT_EQ(EntryPath(read[i]), files[i].path);
  }
  EXPECT_EQ(FormatResourceList({}), "");

  struct Case {
    VersionInfo v;
    const char* text;
  };
  // The text ends without a newline. Entries are kept as written, so a newline would come back as
  // part of the last one and break the comparison below.
  const Case versions[] = {
      {{4, "1002", {}}, "4|1002"},  // a completed update's copy: no review entries
      {{3, "1001", {"201:b6", "305:b7"}}, "3|1001|201:b6|305:b7"},
      {{-2, "v", {}}, "-2|v"},
  };
  for (const Case& c : versions) {
    EXPECT_EQ(FormatVersionFile(c.v), c.text);
    auto back = ParseVersionFile(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(back->packageVersion, c.v.packageVersion);
    EXPECT_EQ(back->gameVersion, c.v.gameVersion);
    EXPECT_EQ(back->channels, c.v.channels);
  }
}

// The check is stricter than resolving the path: "a..b" is refused although it climbs nowhere, and
// so is "a/..", which would end at the root itself. "." segments and doubled slashes pass when a
// name follows.
TEST(ControlFiles, PathsThatStayBelowTheRoot) {
  for (const char* ok : {"lua/a.bytes", "a", "x/./y", "./a", "a//b", "deep/er/file.assetbundle"})
    EXPECT_TRUE(engine::IsSafeRelativePath(ok)) << ok;
  for (const char* bad :
       {"", "/etc/passwd", "../up", "lua/../../up", "a\\b", "c:/x", "C:x", "./", "..", "a/..", "a..b", "a/b:c"})
    EXPECT_FALSE(engine::IsSafeRelativePath(bad)) << bad;
  // The explicit length keeps the zero byte in the string. Without it the text would end at "a",
  // which is accepted above.
  EXPECT_FALSE(engine::IsSafeRelativePath(std::string("a\0b", 3)));
}

}  // namespace
