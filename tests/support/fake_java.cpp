/*
 * Answers Java bridge calls from a table and logs them. Static calls, instance calls, field reads
 * and constructions each become a FakeJavaCall, whose class name comes from a class handle or an
 * object id, and meet in Respond, which logs the call and then picks the answer. The maps of open
 * handles and made objects decide what may be called: a released handle or an unknown object id
 * throws std::logic_error. Trace turns the log into text that tests compare.
 */
#include "tests/support/fake_java.h"

#include <cstdio>
#include <stdexcept>

namespace engine::testing {

namespace {

// The default answer has the exact type the caller asked for: an unanswered int call gives an
// int32_t 0, not an int64_t or a bool.
JavaValue ZeroOf(JavaType t) {
  switch (t) {
    case JavaType::Void: return {};
    case JavaType::Bool: return false;
    case JavaType::Int: return int32_t{0};
    case JavaType::Long: return int64_t{0};
    case JavaType::Float: return 0.0f;
    case JavaType::String: return std::string();
    case JavaType::Object: return JavaObject{};
  }
  return {};
}

std::string FloatText(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
  std::string s = buf;
  // 6.0f prints as "6", which would read like an int, so ".0" is added. Text with a point, an
  // exponent ("1e+10") or an "n" ("inf", "nan") stays as it is.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string DescribeJavaValue(const JavaValue& v) {
  switch (JavaTypeOf(v)) {
    case JavaType::Void: return "void";
    case JavaType::Bool: return std::string("boolean ") + (std::get<bool>(v) ? "true" : "false");
    case JavaType::Int: return "int " + std::to_string(std::get<int32_t>(v));
    case JavaType::Long: return "long " + std::to_string(std::get<int64_t>(v));
    case JavaType::Float: return "float " + FloatText(std::get<float>(v));
    case JavaType::String: return "String \"" + std::get<std::string>(v) + "\"";
    case JavaType::Object: {
      JavaObject o = std::get<JavaObject>(v);
      return o ? "Object #" + std::to_string(o.id) : "null";
    }
  }
  return "?";
}

std::string DescribeJavaCall(const FakeJavaCall& call) {
  std::string s;
  if (call.kind == FakeJavaCall::Kind::Instance) s = "#" + std::to_string(call.target.id) + " ";
  s += call.className + "." + call.method;
  // A field read ends here, without parentheses, so it differs from a method call without
  // arguments.
  if (call.kind == FakeJavaCall::Kind::Field) return s + " : " + JavaTypeName(call.result);
  s += "(";
  for (size_t i = 0; i < call.args.size(); ++i) s += (i ? ", " : "") + DescribeJavaValue(call.args[i]);
  return s + ") : " + JavaTypeName(call.result);
}

void FakeJava::Answer(const std::string& className, const std::string& method, JavaValue value) {
  answers_[{className, method}] = [value](const FakeJavaCall&) { return value; };
}

void FakeJava::AnswerWith(const std::string& className, const std::string& method, Responder responder) {
  answers_[{className, method}] = std::move(responder);
}

void FakeJava::Throw(const std::string& className, const std::string& method, std::string exceptionClass,
                     std::string message, std::string stackTrace) {
  answers_[{className, method}] = [=](const FakeJavaCall&) -> JavaValue {
    throw JavaException(exceptionClass, message, stackTrace);
  };
}

JavaObject FakeJava::MakeObject(const std::string& className) {
  JavaObject o{nextObject_++};
  objects_[o.id] = className;
  return o;
}

const std::string& FakeJava::ClassOf(JavaObject o) const {
  auto it = objects_.find(o.id);
  if (it == objects_.end()) throw std::logic_error("FakeJava: unknown object #" + std::to_string(o.id));
  return it->second;
}

std::vector<std::string> FakeJava::Trace() const {
  std::vector<std::string> out;
  for (const FakeJavaCall& c : calls_) out.push_back(DescribeJavaCall(c));
  return out;
}

JavaEnvironment::ClassHandle FakeJava::FindClass(const std::string& className) {
  // Fails before a handle is made, so a missing class leaves both handle counts unchanged.
  if (missing_.count(className)) throw JavaException("java.lang.ClassNotFoundException", className);
  // Each lookup gets a new number, even for a class already open. Numbers are not reused, so a
  // stale handle can't reach a class opened later.
  ClassHandle h = nextClass_++;
  open_[h] = className;
  ++acquired_;
  return h;
}

void FakeJava::ReleaseClass(ClassHandle cls) {
  if (open_.erase(cls) == 0) throw std::logic_error("FakeJava: class handle released twice");
}

const std::string& FakeJava::ClassName(ClassHandle cls) const {
  auto it = open_.find(cls);
  if (it == open_.end()) throw std::logic_error("FakeJava: call through a released class handle");
  return it->second;
}

JavaValue FakeJava::Respond(FakeJavaCall call) {
  // Logged before the answer runs, so a call whose answer throws still shows in Trace().
  calls_.push_back(call);
  auto it = answers_.find({call.className, call.method});
  if (it == answers_.end()) return ZeroOf(call.result);
  return it->second(call);  // a mistyped answer is reported by the front
}

JavaValue FakeJava::CallStatic(ClassHandle cls, const std::string& method, const std::vector<JavaValue>& args,
                               JavaType result) {
  return Respond({FakeJavaCall::Kind::Static, ClassName(cls), method, args, result, {}});
}

JavaValue FakeJava::CallInstance(JavaObject target, const std::string& method, const std::vector<JavaValue>& args,
                                 JavaType result) {
  return Respond({FakeJavaCall::Kind::Instance, ClassOf(target), method, args, result, target});
}

JavaValue FakeJava::GetStaticField(ClassHandle cls, const std::string& field, JavaType type) {
  return Respond({FakeJavaCall::Kind::Field, ClassName(cls), field, {}, type, {}});
}

JavaObject FakeJava::NewObject(ClassHandle cls, const std::vector<JavaValue>& args) {
  std::string name = ClassName(cls);
  JavaValue v = Respond({FakeJavaCall::Kind::New, name, "<init>", args, JavaType::Object, {}});
  // A scripted "<init>" answer counts only if it holds a non-null object. Without one, a new
  // object of this class is made and registered, so that ClassOf knows it in later instance calls.
  if (auto* o = std::get_if<JavaObject>(&v); o && *o) return *o;
  return MakeObject(name);
}

}  // namespace engine::testing
