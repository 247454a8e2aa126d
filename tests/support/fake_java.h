// FakeJava: a Java environment for tests. Installed for its lifetime; records every call and answers
// from a table, so code over the Java bridge can be checked without a device.
//
//   FakeJava java;
//   java.Answer("com.x.Sdk", "getChannelName", std::string("vun_wexa"));
//   java.AnswerWith("com.x.Sdk", "getInt", [](const FakeJavaCall& c) { return JavaValue(int32_t{7}); });
//   java.Throw("com.x.Sdk", "doSdkLogin", "java.lang.IllegalStateException", "not ready");
//   ... code under test ...
//   EXPECT_EQ(java.Trace(), (std::vector<std::string>{R"(com.x.Sdk.getChannelName() : String)"}));
//
// Answers are keyed by class and method (or field); instance calls use the class the object was made
// with (MakeObject or a constructor call). Without an answer a call returns the result type's zero:
// false, 0, 0.0, "" or the null object. Class handles are counted so tests can check they are released.
// Main thread only.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/java.h"

namespace engine::testing {

struct FakeJavaCall {
  enum class Kind { Static, Instance, Field, New };
  Kind kind = Kind::Static;
  std::string className;  // the class, or the target object's class
  std::string method;     // method or field name; "<init>" for constructors
  std::vector<JavaValue> args;
  JavaType result = JavaType::Void;
  JavaObject target;  // instance calls
};

// "Class.method(String \"a\", int 6, float 6.0) : void"; an instance call starts with "#<id> ".
std::string DescribeJavaCall(const FakeJavaCall& call);
std::string DescribeJavaValue(const JavaValue& v);  // String "a", int 6, float 6.0, Object #3, null

class FakeJava : public JavaEnvironment {
 public:
  using Responder = std::function<JavaValue(const FakeJavaCall&)>;

  FakeJava() : scope_(this) {}

  void Answer(const std::string& className, const std::string& method, JavaValue value);
  void AnswerWith(const std::string& className, const std::string& method, Responder responder);
  void Throw(const std::string& className, const std::string& method, std::string exceptionClass, std::string message,
             std::string stackTrace = "\tat fake.Frame(Fake.java:1)");
  // FindClass of this name fails with ClassNotFoundException.
  void MissingClass(const std::string& className) { missing_.insert(className); }
  // An object of that class, as the Java side would hand it out.
  JavaObject MakeObject(const std::string& className);
  const std::string& ClassOf(JavaObject o) const;

  const std::vector<FakeJavaCall>& calls() const { return calls_; }
  std::vector<std::string> Trace() const;  // DescribeJavaCall of every call, in order
  void ClearCalls() { calls_.clear(); }
  int openClassHandles() const { return static_cast<int>(open_.size()); }
  int classHandlesAcquired() const { return acquired_; }

  ClassHandle FindClass(const std::string& className) override;
  void ReleaseClass(ClassHandle cls) override;
  JavaValue CallStatic(ClassHandle cls, const std::string& method, const std::vector<JavaValue>& args,
                       JavaType result) override;
  JavaValue CallInstance(JavaObject target, const std::string& method, const std::vector<JavaValue>& args,
                         JavaType result) override;
  JavaValue GetStaticField(ClassHandle cls, const std::string& field, JavaType type) override;
  JavaObject NewObject(ClassHandle cls, const std::vector<JavaValue>& args) override;

 private:
  JavaValue Respond(FakeJavaCall call);
  const std::string& ClassName(ClassHandle cls) const;

  ScopedJavaEnvironment scope_;
  std::map<std::pair<std::string, std::string>, Responder> answers_;
  std::set<std::string> missing_;
  std::map<ClassHandle, std::string> open_;
  std::map<int64_t, std::string> objects_;
  std::vector<FakeJavaCall> calls_;
  ClassHandle nextClass_ = 1;
  int64_t nextObject_ = 1;
  int acquired_ = 0;
};

}  // namespace engine::testing
