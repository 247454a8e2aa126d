/*
 * Runs the file helpers against real files in a scratch directory and checks results through the
 * returned values, the bytes on disk and the directory listing. Tests set up their inputs with
 * Put, call a helper on a path built by P, then compare content with Get and leftovers with Names.
 * The listing matters as much as the content, because writes and copies go through a temporary
 * file that must be gone after success and failure alike. Two groups need no files at all: path
 * normalising and the check for relative paths.
 */
#include "engine/io/file_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class FileUtilTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) const { return (root_ / rel).string(); }
  // Writes with a plain stream instead of the helpers under test. Parent folders come first
  // because ofstream does not create them and would fail without a word.
  void Put(const std::string& rel, const std::string& bytes) const {
    fs::create_directories(fs::path(P(rel)).parent_path());
    std::ofstream(P(rel), std::ios::binary) << bytes;
  }
  // The placeholder turns a failed read into a visible mismatch in the comparison instead of an
  // access to a missing value.
  std::string Get(const std::string& rel) const { return ReadAllText(P(rel)).value_or("<unreadable>"); }
  // Names in a directory, to see that no temporary file stayed behind.
  std::vector<std::string> Names(const std::string& rel = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / rel)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  qv_test::ScratchDir root_{"qv_file_util"};
};

TEST(NormalizePath, TurnsBackslashesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"d:\\quelt_windows\\lua\\a.txt", "d:/quelt_windows/lua/a.txt"},
      {"file://a/b", "file://a/b"},
      {"mixed\\and/both", "mixed/and/both"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizePath(in), out);
}

TEST(IsSafeRelativePath, OnlyPathsThatStayBelowTheRoot) {
  for (const char* ok : {"lua/a.bytes", "a", "x/./y", "deep/er/file.assetbundle"})
    EXPECT_TRUE(IsSafeRelativePath(ok)) << ok;
  // Paths such as "a/..", "./" and ".//." name the root itself, which is not below it, so they are
  // refused along with those that climb out. Backslashes and drive prefixes are refused too,
  // although POSIX would take them as ordinary name characters.
  for (const char* bad :
       {"", "/etc/passwd", "../up", "lua/../../up", "a\\b", "c:/x", "C:x", "./", "..", "a/..", "/", ".//."})
    EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
  // The explicit length keeps the embedded NUL in the view; built from a plain C string it would
  // end after "a" and be accepted.
  EXPECT_FALSE(IsSafeRelativePath(std::string_view("a\0b", 3)));
}

TEST_F(FileUtilTest, ExistsTellsFilesFromDirectories) {
  Put("f.txt", "x");
  fs::create_directories(P("d"));
  fs::create_symlink(P("f.txt"), P("link"));
  EXPECT_TRUE(FileExists(P("f.txt")));
  EXPECT_FALSE(DirectoryExists(P("f.txt")));
  EXPECT_TRUE(DirectoryExists(P("d")));
  EXPECT_FALSE(FileExists(P("d")));
  // A link counts as what it points to, here a regular file.
  EXPECT_TRUE(FileExists(P("link")));
  EXPECT_FALSE(FileExists(P("missing")));
  EXPECT_FALSE(DirectoryExists(P("missing")));
}

TEST_F(FileUtilTest, ReadsBinaryContentWhole) {
  // The length of 6 is given because a C string would stop at the NUL. The bytes after it would
  // show a reader that drops non-text bytes or translates line ends.
  std::string bytes("a\0b\xff\r\n", 6);
  Put("bin", bytes);
  auto text = ReadAllText(P("bin"));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), bytes);
  auto raw = ReadAllBytes(P("bin"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw.value().begin(), raw.value().end()), bytes);
  Put("empty", "");
  // An empty file is a successful read of nothing, not an error.
  EXPECT_EQ(ReadAllText(P("empty")).value(), "");
  EXPECT_EQ(FileLength(P("bin")).value(), 6);
}

TEST_F(FileUtilTest, FailuresNameTheFile) {
  fs::create_directories(P("dir"));
  struct Case {
    IoStatus status;
    std::string file;
  };
  // Folds results with different value types into one IoStatus, so that a single table can hold
  // them all.
  auto as_status = [](const auto& r) { return r ? IoStatus() : IoStatus::Fail(r.error()); };
  const Case cases[] = {
      {as_status(ReadAllText(P("missing.txt"))), "missing.txt"}, {as_status(ReadAllBytes(P("dir"))), "dir"},
      {as_status(FileLength(P("missing.bin"))), "missing.bin"},  {as_status(ListFilesRecursive(P("nodir"))), "nodir"},
      {WriteAtomic(P("no/such/dir/out.txt"), "x"), "out.txt"},   {CopyFile(P("nosource"), P("target")), "nosource"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.file;
    EXPECT_NE(c.status.error().find(c.file), std::string::npos) << c.status.error();
  }
  // Neither the failed write nor the failed copy may leave an output or a temporary file, so only
  // the folder made above remains.
  EXPECT_EQ(Names(), std::vector<std::string>{"dir"});
}

TEST_F(FileUtilTest, WriteAtomicReplacesTheWholeFile) {
  Put("prefs.json", "a much longer old content");
  ASSERT_TRUE(WriteAtomic(P("prefs.json"), "new"));
  EXPECT_EQ(Get("prefs.json"), "new");
  ASSERT_TRUE(WriteAtomic(P("fresh.bin"), std::vector<uint8_t>{0, 1, 2}));
  // The length is needed again, since the expected bytes start with a NUL.
  EXPECT_EQ(Get("fresh.bin"), std::string("\0\1\2", 3));
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.bin", "prefs.json"}));
}

TEST_F(FileUtilTest, WritesSwapInANewFileInsteadOfRewritingTheOld) {
  // A second name for the old file shows whether its bytes were rewritten in place.
  Put("files.txt", "old complete list");
  fs::create_hard_link(P("files.txt"), P("files_view"));
  // Replacing by rename gives the name "files.txt" a new file, while "files_view" keeps the old
  // one. Rewriting in place would change the content seen under both names.
  ASSERT_TRUE(WriteAtomic(P("files.txt"), "new"));
  EXPECT_EQ(Get("files.txt"), "new");
  EXPECT_EQ(Get("files_view"), "old complete list");

  Put("copy.txt", "old copy");
  fs::create_hard_link(P("copy.txt"), P("copy_view"));
  ASSERT_TRUE(CopyFile(P("files.txt"), P("copy.txt")));
  EXPECT_EQ(Get("copy.txt"), "new");
  EXPECT_EQ(Get("copy_view"), "old copy");
}

TEST_F(FileUtilTest, UnflushedWriteIsStillAtomic) {
  Put("copy.bytes", "old");
  fs::create_hard_link(P("copy.bytes"), P("copy_view"));
  // Skipping the flush must not skip the swap: the old bytes stay reachable under the second name
  // and no temporary file remains.
  ASSERT_TRUE(WriteAtomic(P("copy.bytes"), "derived", Durability::Unflushed));
  EXPECT_EQ(Get("copy.bytes"), "derived");
  EXPECT_EQ(Get("copy_view"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"copy.bytes", "copy_view"}));
}

TEST_F(FileUtilTest, FileHoldsOnlyTheExactBytes) {
  const std::string big(200 * 1024, 'x');  // more than one read chunk
  std::string bigFlipped = big;
  // Offset 153600 of 204800 keeps the length equal and lies far from the start, so comparing only
  // sizes or a first chunk would miss the difference.
  bigFlipped[150 * 1024] = 'y';
  Put("big", big);
  Put("short", "abc");
  fs::create_directories(P("dir"));
  // The last two rows expect false for empty bytes: a path that cannot be read as a file must not
  // pass for an empty file.
  struct Case {
    const char* file;
    std::string bytes;
    bool holds;
  } cases[] = {
      {"big", big, true},        {"big", bigFlipped, false}, {"big", big + "x", false},
      {"short", "abc", true},    {"short", "abd", false},    {"short", "ab", false},
      {"short", "", false},      {"missing", "", false},     {"dir", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileHolds(P(c.file), c.bytes), c.holds) << c.file << " against " << c.bytes.size() << " bytes";
}

TEST_F(FileUtilTest, FailedWriteKeepsTheOldTargetAndLeavesNoTemporary) {
  // A non-empty directory cannot be replaced by a file: the rename is what fails.
  Put("target/inner.txt", "keep");
  IoStatus s = WriteAtomic(P("target"), "x");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("target"), std::string::npos) << s.error();
  EXPECT_EQ(Get("target/inner.txt"), "keep");
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});

  // The copy meets the same obstacle as the write above and has to clean up in the same way.
  IoStatus copy = CopyFile(P("target/inner.txt"), P("target"));
  EXPECT_FALSE(copy.ok());
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

TEST_F(FileUtilTest, CopyReplacesTargetAndLeavesSource) {
  Put("src/a.bundle", std::string(200000, 'z'));  // larger than one read chunk
  Put("dst/a.bundle", "old");
  // The source is spelled with a backslash, so the copy succeeds only if CopyFile normalises its
  // paths.
  ASSERT_TRUE(CopyFile(P("src\\a.bundle"), P("dst/a.bundle")));
  EXPECT_EQ(Get("dst/a.bundle"), std::string(200000, 'z'));
  EXPECT_EQ(FileLength(P("src/a.bundle")).value(), 200000);
  EXPECT_EQ(Names("dst"), std::vector<std::string>{"a.bundle"});
}

TEST_F(FileUtilTest, SettingAsideTakesTheFirstFreeNameAndReplacesNothing) {
  Put("p.json", "third");
  Put("p.json.bad", "first");
  Put("p.json.bad.1", "second");
  // ".bad" and ".bad.1" are taken, so the move lands on ".bad.2". WriteAside below then finds that
  // name taken as well, uses ".bad.3" and leaves p.json where it is.
  IoResult<fs::path> moved = MoveAside(P("p.json"), ".bad");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved.value(), fs::path(P("p.json.bad.2")));
  Put("p.json", "fourth");
  IoResult<fs::path> copied = WriteAside(P("p.json"), ".bad", "fourth");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(copied.value(), fs::path(P("p.json.bad.3")));
  EXPECT_EQ(Get("p.json"), "fourth");
  EXPECT_EQ(Get("p.json.bad"), "first");
  EXPECT_EQ(Get("p.json.bad.1"), "second");
  EXPECT_EQ(Get("p.json.bad.2"), "third");
  EXPECT_EQ(Get("p.json.bad.3"), "fourth");

  // A failed move leaves no claimed name behind.
  IoResult<fs::path> missing = MoveAside(P("gone.json"), ".bad");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("gone.json"), std::string::npos) << missing.error();
  EXPECT_FALSE(fs::exists(P("gone.json.bad")));
}

TEST_F(FileUtilTest, DirectoriesAreCreatedAndDeletedWhole) {
  ASSERT_TRUE(CreateDirectories(P("a/b/c")));
  EXPECT_TRUE(CreateDirectories(P("a/b/c")));  // existing is fine
  Put("a/b/c/f.txt", "x");
  Put("a/g.txt", "y");
  // A regular file in the way is an error, both as the last component and as a parent.
  EXPECT_FALSE(CreateDirectories(P("a/g.txt")));
  EXPECT_FALSE(CreateDirectories(P("a/g.txt/sub")));

  ASSERT_TRUE(DeleteRecursive(P("a")));
  EXPECT_FALSE(DirectoryExists(P("a")));
  EXPECT_TRUE(DeleteRecursive(P("a")));  // already gone
  Put("single.txt", "x");
  EXPECT_TRUE(DeleteRecursive(P("single.txt")));
  EXPECT_FALSE(FileExists(P("single.txt")));
}

TEST_F(FileUtilTest, DeleteRemovesALinkNotWhatItPointsTo) {
  Put("kept/f.txt", "x");
  fs::create_directory_symlink(P("kept"), P("link"));
  // Following the link would empty "kept", so the link has to be removed as an entry of its own.
  ASSERT_TRUE(DeleteRecursive(P("link")));
  EXPECT_TRUE(FileExists(P("kept/f.txt")));
}

TEST_F(FileUtilTest, ListsFilesBelowSortedWithForwardSlashes) {
  Put("lua/b.txt", "");
  Put("lua/sub/a.txt", "");
  Put("a.txt", "");
  fs::create_directories(P("lua/emptydir"));
  // The backslash before "lua" checks that the argument is normalised, since the expected names
  // below contain forward slashes only.
  auto files = ListFilesRecursive(NormalizePath(root_.path().string()) + "\\lua");
  ASSERT_TRUE(files) << files.error();
  std::string base = NormalizePath(root_.path().string());
  // The list leaves out "a.txt", which lies outside the listed folder, and "emptydir", because
  // directories are not files.
  EXPECT_EQ(files.value(), (std::vector<std::string>{base + "/lua/b.txt", base + "/lua/sub/a.txt"}));
  // An existing folder without files gives an empty list, while a missing one is an error, as
  // FailuresNameTheFile checks.
  EXPECT_EQ(ListFilesRecursive(P("lua/emptydir")).value(), std::vector<std::string>{});
}

}  // namespace
}  // namespace engine
