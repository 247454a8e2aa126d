// Java: the bridge to the Java side of an Android application (the platform SDK's classes).
//
//   std::string name = Java::CallStatic<std::string>("com.example.Sdk", "getChannelName");
//   Java::CallStatic<void>("com.example.Sdk", "doPay", std::string("id"), 6, 6.0f);
//   JavaObject meta = Java::CallStatic<JavaObject>("com.example.Config", "GetMetaData");
//   int n = Java::Call<int>(meta, "getInt", std::string("SubChannel"));
//
// Every call opens a handle on the named class, makes the call with the arguments in order (int32_t
// and float are passed as Java int and float, int64_t as long) and releases the class handle again,
// also when the call throws. Results are typed: void, bool, int32_t, int64_t, float, std::string or
// JavaObject; a null Java object reads as a JavaObject that is none.
//
// A Java exception surfaces as JavaException. Without a Java environment (desktop builds) every call
// throws JavaUnavailable; check Java::Available() first where a default should be used instead.
// The environment is the platform variant behind this front: none on desktop (java_absent.cpp), the
// real one on Android, a fake in tests (tests/support/fake_java.h) installed with ScopedJavaEnvironment.
// Main thread only.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// The engine's Java player class; its static field "currentActivity" is the running activity.
inline constexpr const char* kJavaPlayerClass = "org.qv.engine.EnginePlayer";

// A Java object reference handed out by the environment; id 0 is the null reference.
struct JavaObject {
  int64_t id = 0;
  bool isNull() const { return id == 0; }
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const JavaObject&, const JavaObject&) = default;
};

enum class JavaType { Void, Bool, Int, Long, Float, String, Object };
const char* JavaTypeName(JavaType t);  // "void", "boolean", "int", "long", "float", "String", "Object"

// An argument or result; monostate only for void results.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, std::string, JavaObject>;
JavaType JavaTypeOf(const JavaValue& v);

// An exception thrown on the Java side: its class, message and printed stack trace.
class JavaException : public std::runtime_error {
 public:
  JavaException(std::string exceptionClass, std::string message, std::string stackTrace = {});
  const std::string& exceptionClass() const { return class_; }
  const std::string& stackTrace() const { return trace_; }

 private:
  std::string class_;
  std::string trace_;
};

// There is no Java environment (desktop builds).
class JavaUnavailable : public std::runtime_error {
 public:
  JavaUnavailable() : std::runtime_error("no Java bridge on this platform") {}
};

// The platform variant. Class handles are opaque ids; every FindClass is paired with one ReleaseClass.
// Calls throw JavaException for Java-side failures and must answer with a value of the asked type.
class JavaEnvironment {
 public:
  using ClassHandle = int64_t;
  virtual ~JavaEnvironment() = default;
  // Throws JavaException (java.lang.ClassNotFoundException) when the class does not exist.
  virtual ClassHandle FindClass(const std::string& className) = 0;
  virtual void ReleaseClass(ClassHandle cls) = 0;
  virtual JavaValue CallStatic(ClassHandle cls, const std::string& method, const std::vector<JavaValue>& args,
                               JavaType result) = 0;
  virtual JavaValue CallInstance(JavaObject target, const std::string& method, const std::vector<JavaValue>& args,
                                 JavaType result) = 0;
  virtual JavaValue GetStaticField(ClassHandle cls, const std::string& field, JavaType type) = 0;
  virtual JavaObject NewObject(ClassHandle cls, const std::vector<JavaValue>& args) = 0;
};

// Installs an environment for its lifetime and restores the previous one afterwards.
class ScopedJavaEnvironment {
 public:
  explicit ScopedJavaEnvironment(JavaEnvironment* env);
  ~ScopedJavaEnvironment();
  ScopedJavaEnvironment(const ScopedJavaEnvironment&) = delete;
  ScopedJavaEnvironment& operator=(const ScopedJavaEnvironment&) = delete;

 private:
  JavaEnvironment* saved_;
};

namespace detail {
template <class R>
constexpr JavaType JavaResultType() {
  if constexpr (std::is_void_v<R>)
    return JavaType::Void;
  else if constexpr (std::is_same_v<R, bool>)
    return JavaType::Bool;
  else if constexpr (std::is_same_v<R, int32_t>)
    return JavaType::Int;
  else if constexpr (std::is_same_v<R, int64_t>)
    return JavaType::Long;
  else if constexpr (std::is_same_v<R, float>)
    return JavaType::Float;
  else if constexpr (std::is_same_v<R, std::string>)
    return JavaType::String;
  else {
    static_assert(std::is_same_v<R, JavaObject>, "unsupported Java result type");
    return JavaType::Object;
  }
}
inline JavaValue ToJava(bool v) { return v; }
inline JavaValue ToJava(int32_t v) { return v; }
inline JavaValue ToJava(int64_t v) { return v; }
inline JavaValue ToJava(float v) { return v; }
inline JavaValue ToJava(std::string v) { return v; }
inline JavaValue ToJava(const char* v) { return std::string(v); }
inline JavaValue ToJava(std::string_view v) { return std::string(v); }
inline JavaValue ToJava(JavaObject v) { return v; }
template <class R>
R FromJava(JavaValue v) {
  if constexpr (!std::is_void_v<R>) return std::get<R>(std::move(v));
}
}  // namespace detail

class Java {
 public:
  // A Java environment is installed (an Android device, or a fake in tests).
  static bool Available();
  static JavaEnvironment* Environment();

  template <class R = void, class... A>
  static R CallStatic(const std::string& className, const std::string& method, A&&... args) {
    return detail::FromJava<R>(
        CallStaticValue(className, method, {detail::ToJava(std::forward<A>(args))...}, detail::JavaResultType<R>()));
  }
  template <class R = void, class... A>
  static R Call(JavaObject target, const std::string& method, A&&... args) {
    return detail::FromJava<R>(
        CallValue(target, method, {detail::ToJava(std::forward<A>(args))...}, detail::JavaResultType<R>()));
  }
  template <class R>
  static R GetStatic(const std::string& className, const std::string& field) {
    return detail::FromJava<R>(GetStaticValue(className, field, detail::JavaResultType<R>()));
  }
  // A new instance through the constructor taking these arguments.
  template <class... A>
  static JavaObject New(const std::string& className, A&&... args) {
    return NewValue(className, {detail::ToJava(std::forward<A>(args))...});
  }

  // Untyped forms of the above. A result of another type than asked is a broken environment:
  // std::logic_error naming the method.
  static JavaValue CallStaticValue(const std::string& className, const std::string& method,
                                   const std::vector<JavaValue>& args, JavaType result);
  static JavaValue CallValue(JavaObject target, const std::string& method, const std::vector<JavaValue>& args,
                             JavaType result);
  static JavaValue GetStaticValue(const std::string& className, const std::string& field, JavaType type);
  static JavaObject NewValue(const std::string& className, const std::vector<JavaValue>& args);

 private:
  friend class ScopedJavaEnvironment;
  static JavaEnvironment*& Slot();
};

// The environment of this build: none on desktop. Defined by the platform variant file.
JavaEnvironment* PlatformJavaEnvironment();

}  // namespace engine
