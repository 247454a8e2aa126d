/*
 * Builds dependency graphs with ManifestBuilder and checks what the resulting AssetBundleManifest
 * answers. Bad graphs must fail in Build, and bad JSON in FromJson, with an error that says why.
 * One test takes the whole route: builder, bundle file on disk, loaded bundle, manifest asset.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_writer.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

using Names = std::vector<std::string>;

TEST(Manifest, FullListsAreDirectThenIndirectInOrderEachOnce) {
  ManifestBuilder b;
  b.AddBundle("a", {"d", "e"});
  b.AddBundle("d", {"e"});
  b.AddBundle("e");
  b.AddBundle("top", {"a", "f"});
  b.AddBundle("f", {"d", "g"});
  b.AddBundle("g", {});
  AssetBundleManifest m;
  std::string error;
  ASSERT_TRUE(b.Build(m, error)) << error;
  // For top the expected list is a, then d and e reached through a, then the direct f, then g. So
  // d and e come before f although they are indirect, and f adds just g because d is already
  // listed. An unknown bundle gives an empty list, not an error.
  const struct {
    const char* bundle;
    Names all;
  } cases[] = {
      {"a", {"d", "e"}},      {"d", {"e"}},    {"e", {}}, {"top", {"a", "d", "e", "f", "g"}},
      {"f", {"d", "e", "g"}}, {"unknown", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(m.GetAllDependencies(c.bundle), c.all) << c.bundle;
  EXPECT_EQ(m.GetDirectDependencies("top"), (Names{"a", "f"}));
  // Bundles come back in the order they were added, not sorted: top stands before f and g.
  EXPECT_EQ(m.GetAllAssetBundles(), (Names{"a", "d", "e", "top", "f", "g"}));
}

TEST(Manifest, BadGraphsAreRefusedNamingTheBundles) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, Names>> bundles;
    const char* mentions;
  } cases[] = {
      {"unknown dependency", {{"a", {"ghost"}}}, "ghost"},
      {"self", {{"a", {"a"}}}, "a -> a"},
      {"cycle", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, "a -> b -> c -> a"},
      {"twice", {{"a", {}}, {"a", {}}}, "twice"},
  };
  // The cycle case expects the whole loop, with the first bundle repeated at the end, so that the
  // message shows which link to cut.
  for (const auto& c : cases) {
    ManifestBuilder b;
    for (const auto& [name, deps] : c.bundles) b.AddBundle(name, deps);
    AssetBundleManifest m;
    std::string error;
    EXPECT_FALSE(b.Build(m, error)) << c.what;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
}

TEST(Manifest, ManifestBundleRoundTripsWithVariants) {
  qv_test::ScratchDir dir;
  ManifestBuilder b;
  b.AddBundle("ui.assetbundle", {"tex_ui.hd"});
  // The third argument marks a bundle as a variant. Its full name, suffix included, is what other
  // bundles list as a dependency.
  b.AddBundle("tex_ui.hd", {}, true);
  b.AddBundle("tex_ui.sd", {}, true);
  std::string error;
  ASSERT_TRUE(b.WriteManifestBundle(dir.File("StreamingAssets"), error)) << error;

  auto bundle = AssetBundle::LoadFromFile(dir.File("StreamingAssets"));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleName(), "StreamingAssets");
  auto m = bundle->LoadAsset<AssetBundleManifest>(AssetBundleManifest::kAssetName);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetAllDependencies("ui.assetbundle"), (Names{"tex_ui.hd"}));
  EXPECT_EQ(m->GetAllAssetBundlesWithVariant(), (Names{"tex_ui.hd", "tex_ui.sd"}));
  EXPECT_EQ(m->GetAllAssetBundles().size(), 3u);
  bundle->Unload(true);
}

TEST(Manifest, MalformedStoredFormsAreRefused) {
  for (const char* text : {"", "[]", R"({"bundles":3})", R"({"bundles":[{"dependencies":["x"]}]})",
                           R"({"bundles":[{"name":"a","dependencies":[1]}]})", R"({"bundles":[],"variants":"v"})"}) {
    AssetBundleManifest m;
    // An entry is put in first so that a refused parse can be shown to leave the manifest as it
    // was, even when the text is valid up to its last field.
    m.SetBundle("keep", {}, {});
    std::string error;
    EXPECT_FALSE(m.FromJson(text, error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m.GetAllAssetBundles(), (Names{"keep"})) << "unchanged after " << text;
  }
  AssetBundleManifest m;
  std::string error;
  EXPECT_FALSE(m.FromJson(R"({"bundles":[{"name":"a","direct":)" + qv_test::DeepArray() + "}]}", error));
  // The whole message is compared, so the text of the nesting error is fixed by this test.
  EXPECT_EQ(error, "manifest: JSON nested deeper than 512 levels");
}

}  // namespace
}  // namespace engine
