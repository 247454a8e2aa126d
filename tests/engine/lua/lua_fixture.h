// Shared fixture of the Lua tests: a state with the engine library open from loose files, test classes
// registered, and a check that every script function handle was released.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"

namespace engine::luatest {

// A shape hierarchy (shared plain classes), with a second base in front so upcasts move the pointer.
struct Shape {
  virtual ~Shape() = default;
  std::string label = "shape";
  virtual double Area() const { return 0; }
  std::string Describe() const { return label + ":" + std::to_string(static_cast<int>(Area())); }
  static inline int count = 0;
  static int Version() { return 3; }
};
struct Rect : Shape {
  double w = 0, h = 0;
  Rect() = default;
  Rect(double w_, double h_) : w(w_), h(h_) {}
  double Area() const override { return w * h; }
  void Scale(double f) { w *= f, h *= f; }
  void ScaleXY(double fx, double fy) { w *= fx, h *= fy; }
};
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 7;
};
struct Square : Tagged, Rect {
  explicit Square(double s) : Rect(s, s) { label = "square"; }
};

enum class ShapeKind { Round = 1, Angular = 2 };

// Engine objects owned by the test; Lua only holds them.
struct Probe : Object {
  explicit Probe(std::string n) : Object(std::move(n)) {}
  int hits = 0;
  void Hit() { ++hits; }
};
struct BigProbe : Probe {
  using Probe::Probe;
  int Size() const { return 99; }
};

class LuaTest : public ::testing::Test {
 public:
  LuaTest();
  ~LuaTest() override;

  // The probe is owned by the fixture until Kill().
  Probe* MakeProbe(const std::string& name, bool big = false);
  void Kill(Probe* p);
  // Runs a Lua test file from tests/engine/lua/scripts: it returns a table of test functions, each run
  // on its own; a failing one is reported with its name and message.
  void RunScriptTests(const std::string& file);

 protected:
  ScopedLogCapture log_;
  std::unique_ptr<LuaState> lua_;
  std::vector<std::unique_ptr<Probe>> probes_;
};

std::string ScriptDir();

}  // namespace engine::luatest
