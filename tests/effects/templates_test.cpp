// Effect templates: every component made by name, with its defaults, and fields set by name.
#include <gtest/gtest.h>

#include <string>

#include "effects/custom_bloom.h"
#include "effects/delay_destroy.h"
#include "effects/effect_motion.h"
#include "effects/effects_types.h"
#include "effects/qie_ping.h"
#include "effects/qv_render_queue.h"
#include "effects/real_time_particle.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace effectstest {
namespace {

// Puts eleven component types on one object, none with fields, so each value read back is a
// default.
TEST(EffectTemplates, ComponentsComeWithTheirDefaults) {
  // BuildTemplate finds components by their registered names, so this comes first. Both tests call
  // it, so each can run alone, and a second registration in the same process must do no harm.
  RegisterEffectsFrameworkTypes();
  std::string error;
  auto go = engine::BuildTemplate(R"({"name":"fx","components":[
      {"type":"CustomBloom"}, {"type":"QvRenderQueue"}, {"type":"QvRenderQueueUI"}, {"type":"delayDestroy"},
      {"type":"RealTimeParticle"}, {"type":"Lightline"}, {"type":"rotat"}, {"type":"Emitter"},
      {"type":"ParticleAndAnimation"}, {"type":"test"}, {"type":"QiePing"}]})",
                                  nullptr, error);
  // Stops here with the builder's own message; the lines below would use a null object.
  ASSERT_TRUE(go) << error;
  auto* bloom = go->GetComponent<CustomBloom>();
  ASSERT_NE(bloom, nullptr);
  EXPECT_EQ(bloom->_Intensity, 1);
  EXPECT_EQ(bloom->_Threshold, 1);
  EXPECT_FALSE(bloom->material);
  auto* q = go->GetComponent<QvRenderQueue>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->sortOrder, 11);
  EXPECT_TRUE(q->runOnlyOnce);
  auto* qui = go->GetComponent<QvRenderQueueUI>();
  ASSERT_NE(qui, nullptr);
  EXPECT_EQ(qui->sortOrder, 30);
  EXPECT_EQ(qui->layer, "UI");
  auto* d = go->GetComponent<delayDestroy>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->duration, 0.2f);
  EXPECT_FALSE(d->needDes);
  // test in lower case is one of the effect components, not part of the test framework.
  auto* t = go->GetComponent<test>();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->skip);
  // For these six the check is just that they were made under the template's name. Going through
  // the type registry compares the registered name itself; info may be null for a component
  // without an entry, hence the guard.
  for (const char* type : {"RealTimeParticle", "Lightline", "rotat", "Emitter", "ParticleAndAnimation", "QiePing"}) {
    bool found = false;
    for (const auto& c : go->components()) {
      const engine::TypeInfo* info = engine::TypeRegistry::OfObject(*c);
      found = found || (info && info->fullName == type);
    }
    EXPECT_TRUE(found) << type;
  }
}

// Where a default is checked in the test above, the value here differs from it, such as 45 for 30,
// Effects for UI and false for true, so a field that was skipped cannot pass.
TEST(EffectTemplates, FieldsAreSetByName) {
  RegisterEffectsFrameworkTypes();
  std::string error;
  auto go = engine::BuildTemplate(R"({"name":"fx","components":[
      {"type":"delayDestroy","fields":{"duration":1.5,"cachName":"burst","needDes":true}},
      {"type":"QvRenderQueueUI","fields":{"sortOrder":45,"runOnlyOnce":false,"layer":"Effects"}},
      {"type":"rotat","fields":{"rotatspeed":180}},
      {"type":"CustomBloom","fields":{"_Intensity":10,"_Threshold":0.8}}]})",
                                  nullptr, error);
  ASSERT_TRUE(go) << error;
  auto* d = go->GetComponent<delayDestroy>();
  EXPECT_EQ(d->duration, 1.5f);
  EXPECT_EQ(d->cachName, "burst");
  EXPECT_TRUE(d->needDes);
  auto* qui = go->GetComponent<QvRenderQueueUI>();
  EXPECT_EQ(qui->sortOrder, 45);
  EXPECT_FALSE(qui->runOnlyOnce);
  EXPECT_EQ(qui->layer, "Effects");
  // The template gives whole numbers here and for _Intensity, and fractions elsewhere; both forms
  // must reach the fields.
  EXPECT_EQ(go->GetComponent<rotat>()->rotatspeed, 180);
  EXPECT_EQ(go->GetComponent<CustomBloom>()->_Intensity, 10);
  // 0.8 has no exact binary form, so a tiny rounding difference is allowed; 1.5 above is exact and
  // can be compared directly.
  EXPECT_FLOAT_EQ(go->GetComponent<CustomBloom>()->_Threshold, 0.8f);
}

}  // namespace
}  // namespace effectstest
