/*
 * Exercises the bridge that calls Java classes and objects from C++, with a fake environment in
 * place of a real virtual machine. Constructing a FakeJava makes it the current environment until
 * it goes out of scope. A test gives it answers or exceptions, calls through the static Java
 * functions, then reads the recorded trace and the class handle counts. The handle checks matter
 * most on failure paths, where a leak is easiest to miss.
 */
#include "engine/platform/java.h"

#include <gtest/gtest.h>

#include "tests/support/fake_java.h"

namespace engine {
namespace {

using testing::FakeJava;
const std::string kCls = "com.example.Sdk";

TEST(JavaBridge, WithoutEnvironmentEveryCallReportsNoBridge) {
  ScopedJavaEnvironment none(nullptr);
  EXPECT_FALSE(Java::Available());
  EXPECT_THROW(Java::CallStatic<int>(kCls, "f"), JavaUnavailable);
  EXPECT_THROW(Java::GetStatic<JavaObject>(kCls, "x"), JavaUnavailable);
  EXPECT_THROW(Java::New(kCls), JavaUnavailable);
  // The object is not null, so the exception must come from the lack of an environment; a null
  // object is refused with JavaException instead.
  EXPECT_THROW(Java::Call<void>(JavaObject{1}, "f"), JavaUnavailable);
}

TEST(JavaBridge, ArgumentsKeepOrderAndJavaTypes) {
  FakeJava java;
  // The Java signature comes from the C++ argument types, so the widths are spelled out: int32_t
  // becomes int and int64_t becomes long. A std::string and a literal both become String.
  Java::CallStatic<void>(kCls, "doPay", std::string("id"), "name", int32_t{6}, 6.0f, int64_t{7}, true);
  EXPECT_EQ(java.Trace(),
            std::vector<std::string>{
                R"(com.example.Sdk.doPay(String "id", String "name", int 6, float 6.0, long 7, boolean true) : void)"});
}

TEST(JavaBridge, TypedResultsAndZeroWhenUnanswered) {
  FakeJava java;
  java.Answer(kCls, "i", int32_t{42});
  java.Answer(kCls, "s", std::string("vun"));
  java.Answer(kCls, "b", true);
  java.Answer(kCls, "f", 2.5f);
  // A value of 1 << 40 does not fit in 32 bits, so a cut-off result would show.
  java.Answer(kCls, "l", int64_t{1} << 40);
  EXPECT_EQ(Java::CallStatic<int32_t>(kCls, "i"), 42);
  EXPECT_EQ(Java::CallStatic<std::string>(kCls, "s"), "vun");
  EXPECT_TRUE(Java::CallStatic<bool>(kCls, "b"));
  EXPECT_EQ(Java::CallStatic<float>(kCls, "f"), 2.5f);
  EXPECT_EQ(Java::CallStatic<int64_t>(kCls, "l"), int64_t{1} << 40);
  EXPECT_EQ(Java::CallStatic<std::string>(kCls, "other"), "");
  EXPECT_TRUE(Java::CallStatic<JavaObject>(kCls, "other").isNull());
}

TEST(JavaBridge, MistypedAnswerIsABrokenEnvironment) {
  FakeJava java;
  // The text "42" is not converted to a number; the mismatch is a logic_error, and the class
  // handle must still be released.
  java.Answer(kCls, "i", std::string("42"));
  EXPECT_THROW(Java::CallStatic<int32_t>(kCls, "i"), std::logic_error);
  EXPECT_EQ(java.openClassHandles(), 0);
}

TEST(JavaBridge, ClassHandleReleasedAfterSuccessAndAfterJavaException) {
  FakeJava java;
  java.Throw(kCls, "bad", "java.lang.IllegalStateException", "not ready", "\tat Sdk.bad(Sdk.java:9)");
  Java::CallStatic<void>(kCls, "good");
  try {
    Java::CallStatic<int>(kCls, "bad");
    FAIL() << "no exception";
  } catch (const JavaException& e) {
    EXPECT_EQ(e.exceptionClass(), "java.lang.IllegalStateException");
    EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: not ready");
    EXPECT_EQ(e.stackTrace(), "\tat Sdk.bad(Sdk.java:9)");
  }
  // Two calls acquire two handles, and none may stay open even though the second call threw.
  EXPECT_EQ(java.classHandlesAcquired(), 2);
  EXPECT_EQ(java.openClassHandles(), 0);
}

TEST(JavaBridge, MissingClassIsAJavaException) {
  FakeJava java;
  java.MissingClass(kCls);
  EXPECT_THROW(Java::CallStatic<void>(kCls, "f"), JavaException);
  EXPECT_EQ(java.openClassHandles(), 0);
  // The failure comes at the class lookup, before any call is recorded.
  EXPECT_TRUE(java.calls().empty());
}

TEST(JavaBridge, ObjectsFieldsAndInstanceCalls) {
  FakeJava java;
  JavaObject activity = java.MakeObject("android.app.Activity");
  java.Answer(kJavaPlayerClass, "currentActivity", activity);
  JavaObject got = Java::GetStatic<JavaObject>(kJavaPlayerClass, "currentActivity");
  ASSERT_EQ(got, activity);
  // The Intent is constructed as an argument, so its constructor is traced before startActivity
  // and it becomes object #2, after the activity's #1.
  Java::Call<void>(got, "startActivity", Java::New("android.content.Intent"));
  EXPECT_EQ(java.Trace(), (std::vector<std::string>{
                              std::string(kJavaPlayerClass) + ".currentActivity : Object",
                              "android.content.Intent.<init>() : Object",
                              "#1 android.app.Activity.startActivity(Object #2) : void",
                          }));
  EXPECT_THROW(Java::Call<void>(JavaObject{}, "f"), JavaException);
}

TEST(JavaBridge, ScopedEnvironmentRestoresPrevious) {
  // The earlier environment may be null, so it is compared rather than assumed.
  JavaEnvironment* before = Java::Environment();
  {
    FakeJava java;
    EXPECT_EQ(Java::Environment(), &java);
  }
  EXPECT_EQ(Java::Environment(), before);
}

}  // namespace
}  // namespace engine
