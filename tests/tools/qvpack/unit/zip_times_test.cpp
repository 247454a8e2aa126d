/*
 * Checks that FixZipTimes removes the modification times from a zip held in memory, so that equal
 * content gives equal bytes whenever it was packed. Archives are made with libzip or the bundle
 * writer, passed through the function and then compared or opened again. Damaged archives must be
 * refused with a message that names the broken part, and their bytes must stay as they were.
 */
#include "tools/qvpack/zip_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <functional>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/text_asset.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"

namespace qvpack {
namespace {

using ::testing::HasSubstr;

// A two-entry archive whose entries carry the modification time `when`.
engine::Bytes ZipStampedAt(const qv_test::ScratchDir& dir, std::time_t when) {
  const auto path = dir / ("stamped-" + std::to_string(when) + ".zip");
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  for (const char* name : {"a.txt", "b/c.txt"}) {
    // The last argument 0 leaves the buffer with the caller; a string literal lives long enough to
    // be read at zip_close. The names double as content: 5 bytes are all of "a.txt" and the first
    // five of "b/c.txt".
    zip_source_t* s = zip_source_buffer(z, name, 5, 0);
    const zip_int64_t idx = zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8);
    zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), when, 0);
  }
  // libzip writes the archive only on closing, so the file cannot be read back before this.
  zip_close(z);
  const std::string bytes = qvpack_test::ReadFile(path);
  return engine::Bytes(bytes.begin(), bytes.end());
}

TEST(ZipTimesTest, ArchivesWrittenAtDifferentTimesBecomeIdentical) {
  qv_test::ScratchDir dir;
  engine::Bytes early = ZipStampedAt(dir, 1700000000), late = ZipStampedAt(dir, 1800000000);
  // Without a difference to begin with, the comparison at the end would prove nothing.
  ASSERT_NE(early, late);
  std::string error;
  ASSERT_TRUE(FixZipTimes(early, error)) << error;
  ASSERT_TRUE(FixZipTimes(late, error)) << error;
  EXPECT_EQ(early, late);
}

TEST(ZipTimesTest, FixedBundleStillOpensWithItsAssets) {
  engine::BundleWriter w("texts.assetbundle");
  w.AddText("hello", "你好");
  engine::Bytes bytes;
  std::string error;
  ASSERT_TRUE(w.WriteToMemory(bytes, error)) << error;
  ASSERT_TRUE(FixZipTimes(bytes, error)) << error;
  // Opening the bundle again shows that the rewritten bytes are still a readable archive with its
  // text intact.
  auto bundle = engine::AssetBundle::LoadFromMemoryError(bytes, error);
  ASSERT_TRUE(bundle) << error;
  auto text = bundle->LoadAsset<engine::TextAsset>("hello");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "你好");
  bundle->Unload(true);
}

TEST(ZipTimesTest, BrokenArchivesAreRefusedAndLeftAlone) {
  qv_test::ScratchDir dir;
  const engine::Bytes good = ZipStampedAt(dir, 1700000000);
  // The central directory sits just before the 22-byte end record; its first entry starts at the
  // offset the end record names (bytes 16..19 of it).
  const size_t end = good.size() - 22;
  // Zip numbers are stored low byte first. Three of the four offset bytes are enough for an
  // archive this small.
  const size_t central = good[end + 16] | good[end + 17] << 8 | good[end + 18] << 16;
  struct Case {
    const char* name;
    std::function<void(engine::Bytes&)> damage;
    const char* message;
  } cases[] = {
      {"empty", [](engine::Bytes& z) { z.clear(); }, "not a zip archive"},
      {"end record cut off", [](engine::Bytes& z) { z.resize(z.size() - 10); }, "not a zip archive"},
      {"central entry overwritten", [&](engine::Bytes& z) { z[central] = 'X'; }, "central directory entry 0"},
      {"local header overwritten", [](engine::Bytes& z) { z[0] = 'X'; }, "local header of entry 0"},
      {"entry count too large", [&](engine::Bytes& z) { z[end + 10] = 9; }, "central directory entry 2"},
  };
  // The entry count case claims 9 entries where there are two: entries 0 and 1 are read, and the
  // failure is reported at entry 2, where the end record begins instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Bytes z = good;
    c.damage(z);
    // Copied after the damage, so the last check shows that a refusal changed nothing, not even
    // the entries that come before the broken one.
    const engine::Bytes before = z;
    std::string error;
    EXPECT_FALSE(FixZipTimes(z, error));
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_EQ(z, before);
  }
}

}  // namespace
}  // namespace qvpack
