// Mangled bundle files: every one must fail cleanly with an error naming the file, never crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

using qv_test::ScratchDir;

// Some tests look for this text in the raw bundle bytes, which works only because entries are
// stored uncompressed by default.
const std::string kPayload = "payload-0123456789-payload-0123456789";

// A valid bundle of two assets in memory, for the tests to damage. The second asset lets them
// check that damage to one leaves the other loadable.
Bytes GoodBundle() {
  BundleWriter w("good.assetbundle");
  w.AddText("payload", kPayload);
  w.AddTexture("pic", *assets_test::GradientTexture(2, 2));
  Bytes out;
  std::string error;
  EXPECT_TRUE(w.WriteToMemory(out, error)) << error;
  return out;
}

// Offset of the first match at or after from, or npos if there is none; from must not exceed the
// size of hay.
size_t Find(const Bytes& hay, std::string_view needle, size_t from = 0) {
  auto it = std::search(hay.begin() + static_cast<long>(from), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

class BundleCorruptionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }
  // Writes to the same name each time, so a later call replaces the earlier file and the error
  // checks can rely on one fixed name.
  std::string Put(const Bytes& bytes) {
    dir_.Write("mangled.assetbundle", bytes);
    return dir_.File("mangled.assetbundle");
  }
  // Tries the same bytes from a file and from memory. The file error must contain the file name
  // and, if given, the text in mentions; the memory error only has to be non-empty, as there is no
  // file to name.
  void ExpectOpenFails(const Bytes& bytes, const std::string& what, const std::string& mentions = "") {
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromFileError(Put(bytes), error)) << what;
    EXPECT_NE(error.find("mangled.assetbundle"), std::string::npos) << what << ": " << error;
    if (!mentions.empty()) {
      EXPECT_NE(error.find(mentions), std::string::npos) << what << ": " << error;
    }
    std::string mem_error;
    EXPECT_FALSE(AssetBundle::LoadFromMemoryError(bytes, mem_error)) << what;
    EXPECT_FALSE(mem_error.empty()) << what;
  }
  ScratchDir dir_;
};

TEST_F(BundleCorruptionTest, TruncatedFilesDoNotOpen) {
  const Bytes good = GoodBundle();
  // The lengths are chosen by the zip format: nothing, a bare signature, one fixed local header of
  // 30 bytes, half the file, all but the 22-byte end record, and all but the last byte.
  for (size_t keep : {size_t(0), size_t(4), size_t(30), good.size() / 2, good.size() - 22, good.size() - 1}) {
    ExpectOpenFails(Bytes(good.begin(), good.begin() + static_cast<long>(keep)), "kept " + std::to_string(keep));
  }
}

// The two ways to open report differently: LoadFromFileError returns the reason in a string, while
// LoadFromFile writes it to the log, once.
TEST_F(BundleCorruptionTest, ThingsThatAreNoZipDoNotOpen) {
  const std::string text = "this is just some text and certainly not a zip archive";
  ExpectOpenFails(Bytes(text.begin(), text.end()), "text");
  ExpectOpenFails(assets_test::GradientPng(4, 4), "picture");
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromFileError(dir_.File("absent.assetbundle"), error));
  EXPECT_NE(error.find("absent.assetbundle"), std::string::npos);
  ScopedLogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir_.File("absent.assetbundle")));
  EXPECT_EQ(log.Count("absent.assetbundle"), 1);
}

// Each archive is a valid zip with one thing wrong in its index. Where the fault lies in the type
// or the name, the entry "e" is really present, so that a missing entry cannot be the reason for
// the failure.
TEST_F(BundleCorruptionTest, WrongIndexesDoNotOpen) {
  const std::string pic = "x";
  // The deep array sits between ordinary members, so the index is otherwise well formed and only
  // its depth is at fault.
  const std::string deep = R"({"assets":[],"x":)" + qv_test::DeepArray() + R"(,"y":1})";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* mentions;
  } cases[] = {
      {"no index", {{"assets/a", "x"}}, "index"},
      {"index not JSON", {{"__bundle.json", "{oops"}}, "JSON"},
      {"index an array", {{"__bundle.json", "[]"}}, "JSON object"},
      {"no asset list", {{"__bundle.json", R"({"bundle":"b"})"}}, "assets"},
      {"asset without entry", {{"__bundle.json", R"({"assets":[{"name":"a","type":"TextAsset"}]})"}}, "entry"},
      {"entry missing", {{"__bundle.json", R"({"assets":[{"name":"a","type":"TextAsset","entry":"nope"}]})"}}, "nope"},
      {"unknown type",
       {{"__bundle.json", R"({"assets":[{"name":"a","type":"Mesh","entry":"e"}]})"}, {"e", "x"}},
       "Mesh"},
      {"empty name", {{"__bundle.json", R"({"assets":[{"name":"","type":"TextAsset","entry":"e"}]})"}, {"e", "x"}}, ""},
      {"listed twice",
       {{"__bundle.json",
         R"({"assets":[{"name":"A","type":"TextAsset","entry":"e"},{"name":"a","type":"TextAsset","entry":"e"}]})"},
        {"e", "x"}},
       "twice"},
      {"index nested too deep", {{"__bundle.json", deep}}, "__bundle.json: JSON nested deeper than 512 levels"},
  };
  for (const auto& c : cases) ExpectOpenFails(assets_test::RawZip(c.entries), c.what, c.mentions);
}

TEST_F(BundleCorruptionTest, FlippedIndexByteStopsTheOpen) {
  Bytes bad = GoodBundle();
  const size_t at = Find(bad, "\"assets\"");
  ASSERT_NE(at, std::string::npos);
  // Offset 2 from the opening quote is the first s, and 0x20 is the ASCII case bit, so "assets"
  // becomes "aSsets". The index is still proper JSON, so a syntax check alone would not notice.
  bad[at + 2] ^= 0x20;
  ExpectOpenFails(bad, "index byte flipped", "__bundle.json");
}

// Asset contents are checked when they are loaded, not when the bundle opens, so one damaged entry
// costs only that asset.
TEST_F(BundleCorruptionTest, FlippedPayloadByteFailsTheLoadNotTheOpen) {
  Bytes bad = GoodBundle();
  const size_t at = Find(bad, kPayload);
  ASSERT_NE(at, std::string::npos);
  // Turns the second a of "payload" into a backquote. The result is still readable text, so only
  // an integrity check can tell that it is wrong.
  bad[at + 5] ^= 0x01;
  auto bundle = AssetBundle::LoadFromFile(Put(bad));
  ASSERT_TRUE(bundle);
  ScopedLogCapture log;
  EXPECT_FALSE(bundle->LoadAsset<TextAsset>("payload"));
  EXPECT_EQ(log.Count("mangled.assetbundle"), 1);
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>("pic"));
}

// Every single flipped byte: either the open fails naming the file, or each asset loads intact or
// fails with a logged error naming the file.
TEST_F(BundleCorruptionTest, AnyFlippedByteFailsCleanly) {
  const Bytes good = GoodBundle();
  for (size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    // XOR with a non-zero value changes the byte whatever it was, so no round tests an undamaged
    // bundle.
    bad[i] ^= 0x5A;
    std::string error;
    // Declared before the open, so it collects the messages of the whole round; several assets may
    // fail in it, hence at least one and not exactly one.
    ScopedLogCapture log;
    auto bundle = AssetBundle::LoadFromMemoryError(bad, error);
    if (!bundle) {
      EXPECT_FALSE(error.empty()) << "byte " << i;
      continue;
    }
    for (const auto& name : bundle->GetAllAssetNames()) {
      auto obj = bundle->LoadAsset(name);
      // Only the text is compared with its original. For the picture it is enough that it loads or
      // that its failure is logged.
      if (auto text = std::dynamic_pointer_cast<TextAsset>(obj)) {
        EXPECT_EQ(text->text(), kPayload) << "byte " << i;
      }
      if (!obj) {
        // A bundle opened from memory has no file, and its errors carry "<memory>" in place of the
        // name.
        EXPECT_GE(log.Count("<memory>"), 1) << "byte " << i << " asset " << name;
      }
    }
    // Open bundles are registered globally, so each round closes its own before the next copy is
    // opened.
    bundle->Unload(true);
  }
}

}  // namespace
}  // namespace engine
