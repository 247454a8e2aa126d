/*
 * Covers a material's property storage: copying, defaults for what was not set, and decoding from
 * JSON. The first two tests work on Material directly, while the last goes through DecodeAsset, as
 * stored assets do.
 */
#include "engine/assets/material.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_decoders.h"

namespace engine {
namespace {

TEST(Material, CopiesAreIndependentButShareTextures) {
  auto tex = std::make_shared<Texture2D>(2, 2);
  Material m("UI/Default");
  m.set_name("mat");
  m.set_color(Color::red());
  m.SetFloat("_Cutoff", 0.25f);
  m.set_mainTexture(tex);
  m.set_mainTextureScale({2, 3});
  m.set_mainTextureOffset({0.5f, 0});
  m.set_renderQueue(3000);

  // The copy is taken after every setter has run and is then changed, so the checks below cover
  // both directions: what carried over, and that the original kept its own values.
  Material copy(m);
  copy.set_color(Color::blue());
  copy.SetFloat("_Cutoff", 1);
  copy.set_mainTextureScale({1, 1});

  EXPECT_EQ(copy.name(), "mat");
  EXPECT_NE(copy.GetInstanceID(), m.GetInstanceID());
  EXPECT_EQ(copy.shader(), "UI/Default");
  // Pointer equality: both materials refer to one texture object, and no pixels are duplicated.
  EXPECT_EQ(copy.mainTexture(), tex);
  EXPECT_EQ(copy.mainTextureOffset(), Vector2(0.5f, 0));
  EXPECT_EQ(copy.renderQueue(), 3000);
  EXPECT_EQ(m.color(), Color::red());
  EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.25f);
  EXPECT_EQ(m.mainTextureScale(), Vector2(2, 3));
}

TEST(Material, UnsetPropertiesReadAsTheirDefaults) {
  Material m("s");
  EXPECT_FALSE(m.HasProperty("_Color"));
  // Reading gives white although HasProperty has just said that _Color is absent; a default is not
  // stored as a property.
  EXPECT_EQ(m.color(), Color::white());
  EXPECT_EQ(m.GetFloat("_Nope"), 0.0f);
  EXPECT_EQ(m.GetTexture("_Nope"), nullptr);
  EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
}

TEST(Material, StoredRenderQueueIsReadAndAMalformedOneRefused) {
  struct Case {
    const char* json;
    int queue;  // -1: refused
  } cases[] = {{R"({"shader":"s"})", Material::kDefaultRenderQueue},
               {R"({"shader":"s","renderQueue":3000})", 3000},
               {R"({"shader":"s","renderQueue":"late"})", -1},
               {R"({"shader":"s","renderQueue":2.5})", -1}};
  for (const Case& c : cases) {
    std::string json = c.json, error;
    auto obj = DecodeAsset(Material::kTypeName, "m", Bytes(json.begin(), json.end()), nullptr, error);
    // A refused decode leaves obj null, and dynamic_cast of null is null, so one pointer check
    // serves both outcomes.
    auto* m = dynamic_cast<Material*>(obj.get());
    if (c.queue < 0) {
      EXPECT_EQ(m, nullptr) << json;
      // The error must name the field; 2.5 is refused rather than rounded to a queue.
      EXPECT_NE(error.find("renderQueue"), std::string::npos) << error;
    } else {
      ASSERT_NE(m, nullptr) << json << ": " << error;
      EXPECT_EQ(m->renderQueue(), c.queue) << json;
    }
  }
}

}  // namespace
}  // namespace engine
