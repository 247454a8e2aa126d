/*
 * Carries calls to the Java side through whichever environment sits in one process-wide slot. A
 * call on a named class fetches the environment or throws JavaUnavailable, opens a class handle,
 * forwards the call and releases the handle as its scope ends. Results that come back as a
 * JavaValue are checked against the asked type first, so the typed templates can unpack them
 * directly. ScopedJavaEnvironment swaps the pointer in the slot and later puts the old one back.
 */
#include "engine/platform/java.h"

namespace engine {

namespace {

// Releases the class handle however the call ends.
class ClassScope {
 public:
  // When FindClass throws, construction never completes and the destructor does not run, so no
  // handle is released that was not obtained.
  ClassScope(JavaEnvironment& env, const std::string& name) : env_(env), cls_(env.FindClass(name)) {}
  ~ClassScope() { env_.ReleaseClass(cls_); }
  ClassScope(const ClassScope&) = delete;
  ClassScope& operator=(const ClassScope&) = delete;
  JavaEnvironment::ClassHandle get() const { return cls_; }

 private:
  JavaEnvironment& env_;
  JavaEnvironment::ClassHandle cls_;
};

JavaEnvironment& Require() {
  JavaEnvironment* env = Java::Environment();
  if (env == nullptr) throw JavaUnavailable();
  return *env;
}

JavaValue Checked(JavaValue v, JavaType want, const std::string& what) {
  if (JavaTypeOf(v) != want)
    throw std::logic_error("Java environment answered " + what + " with " + JavaTypeName(JavaTypeOf(v)) +
                           " instead of " + JavaTypeName(want));
  return v;
}

}  // namespace

const char* JavaTypeName(JavaType t) {
  switch (t) {
    case JavaType::Void: return "void";
    case JavaType::Bool: return "boolean";
    case JavaType::Int: return "int";
    case JavaType::Long: return "long";
    case JavaType::Float: return "float";
    case JavaType::String: return "String";
    case JavaType::Object: return "Object";
  }
  return "?";
}

JavaType JavaTypeOf(const JavaValue& v) {
  static constexpr JavaType kTypes[] = {JavaType::Void,  JavaType::Bool,   JavaType::Int,   JavaType::Long,
                                        JavaType::Float, JavaType::String, JavaType::Object};
  // The table follows the order of JavaValue's alternatives, so a change to one needs the same
  // change in the other: an int32_t has index 2 and reads as Int.
  return kTypes[v.index()];
}

// The base is built first, while exceptionClass still holds its text; only then is it moved into
// class_.
JavaException::JavaException(std::string exceptionClass, std::string message, std::string stackTrace)
    : std::runtime_error(exceptionClass + ": " + message),
      class_(std::move(exceptionClass)),
      trace_(std::move(stackTrace)) {}

// The old pointer is saved before the overwrite. Nothing here deletes env, so its owner must keep
// it alive while it is installed.
ScopedJavaEnvironment::ScopedJavaEnvironment(JavaEnvironment* env) : saved_(Java::Slot()) { Java::Slot() = env; }
ScopedJavaEnvironment::~ScopedJavaEnvironment() { Java::Slot() = saved_; }

JavaEnvironment*& Java::Slot() {
  static JavaEnvironment* env = PlatformJavaEnvironment();
  return env;
}

bool Java::Available() { return Slot() != nullptr; }
JavaEnvironment* Java::Environment() { return Slot(); }

JavaValue Java::CallStaticValue(const std::string& className, const std::string& method,
                                const std::vector<JavaValue>& args, JavaType result) {
  JavaEnvironment& env = Require();
  ClassScope cls(env, className);
  return Checked(env.CallStatic(cls.get(), method, args, result), result, className + "." + method);
}

JavaValue Java::CallValue(JavaObject target, const std::string& method, const std::vector<JavaValue>& args,
                          JavaType result) {
  JavaEnvironment& env = Require();
  // Tested after Require, so without an environment even a null target gives JavaUnavailable.
  if (target.isNull()) throw JavaException("java.lang.NullPointerException", "calling " + method + " on a null object");
  return Checked(env.CallInstance(target, method, args, result), result, method);
}

JavaValue Java::GetStaticValue(const std::string& className, const std::string& field, JavaType type) {
  JavaEnvironment& env = Require();
  ClassScope cls(env, className);
  return Checked(env.GetStaticField(cls.get(), field, type), type, className + "." + field);
}

JavaObject Java::NewValue(const std::string& className, const std::vector<JavaValue>& args) {
  JavaEnvironment& env = Require();
  ClassScope cls(env, className);
  return env.NewObject(cls.get(), args);
}

}  // namespace engine
