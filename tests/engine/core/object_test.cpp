/*
 * Checks that a Ref reads as none once its object is gone, both when the memory is released and
 * when the object is merely marked destroyed. It also covers distinct instance ids and log capture
 * by level.
 */
#include "engine/core/object.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// Makes MarkDestroyed callable from the tests and inherits Object's constructors.
struct Thing : Object {
  using Object::MarkDestroyed;
  using Object::Object;
};

TEST(ObjectRef, ReadsAsNoneAfterDestruction) {
  Ref<Thing> ref;
  {
    // The block ends the object's life while the reference outlives it.
    Thing t("a");
    ref = &t;
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->name(), "a");
  }
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
}

TEST(ObjectRef, MarkedDestroyedReadsAsNoneWhileMemoryLives) {
  // The shared_ptr keeps the memory alive, so the mark alone must turn the reference to none.
  auto t = std::make_shared<Thing>("asset");
  Ref<Object> ref(t.get());
  t->MarkDestroyed();
  EXPECT_TRUE(t->IsDestroyed());
  EXPECT_FALSE(ref);
  EXPECT_FALSE(IsAlive(t.get()));
}

TEST(ObjectRef, InstanceIdsAreDistinct) {
  Thing a, b;
  EXPECT_NE(a.GetInstanceID(), b.GetInstanceID());
}

TEST(LogCapture, CollectsExactTextsPerLevel) {
  ScopedLogCapture cap;
  Log::Info("资源解压完成");
  Log::Error("boom");
  EXPECT_TRUE(cap.Contains(LogLevel::Info, "资源解压完成"));
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "boom"));
  EXPECT_FALSE(cap.Contains(LogLevel::Warning, "boom"));
  EXPECT_EQ(cap.texts(LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace engine
