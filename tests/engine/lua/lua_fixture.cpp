/*
 * Builds the Lua state that the tests run against, binds native sample classes and functions into
 * it, and checks on teardown that no script function handle is still alive. Scripts reach the
 * bound functions by name. Those that create or destroy probes go through a global pointer to the
 * running fixture, which owns the probes. Another global keeps one script function between calls,
 * so it has to be emptied before handles are counted. Script test files are loaded as tables of
 * functions, and each function runs in its own protected call.
 */
#include "tests/engine/lua/lua_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "engine/lua/lua_handle.h"

namespace engine::luatest {
namespace {

// Bound functions are plain functions without a fixture argument, so they find the fixture here.
// It is valid from the LuaTest constructor to the end of its destructor, which means one fixture
// at a time.
LuaTest* g_current = nullptr;
// Empty type that only gives the "Native" function table a class to be registered under.
struct NativeTag {};
// Operations only, no properties: its instances take their operations straight from the class table.
struct Tally {
  double total = 0;
  double Add(double v) { return total += v; }
};
LuaFunction g_stored;

// Each overload returns text naming itself, so a script can tell which one its arguments selected.
// PickVector also proves that the values arrived: (1, 2, 3) gives "vector:6".
std::string Pick(int) { return "int"; }
std::string PickFloat(double) { return "float"; }
std::string PickString(std::string) { return "string"; }
std::string PickPair(int, int) { return "int,int"; }
std::string PickVector(Vector3 v) { return "vector:" + std::to_string(static_cast<int>(v.x + v.y + v.z)); }
std::string PickShape(Shape* s) { return s ? "shape:" + s->label : "shape:nil"; }
std::string PickList(std::vector<int> v) { return "list:" + std::to_string(v.size()); }

Vector3 Doubled(Vector3 v) { return v * 2.0f; }
Quaternion Same(Quaternion q) { return q; }
Color Dim(Color c) { return Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a); }
std::vector<uint8_t> Reverse(std::vector<uint8_t> b) { return std::vector<uint8_t>(b.rbegin(), b.rend()); }
std::vector<std::string> Split(std::string s) {
  std::vector<std::string> out;
  for (char ch : s) out.push_back(std::string(1, ch));
  return out;
}
std::vector<LuaValue> Echo(std::vector<LuaValue> v) { return v; }
ShapeKind Flip(ShapeKind k) { return k == ShapeKind::Round ? ShapeKind::Angular : ShapeKind::Round; }

// A C++ exception thrown here has to surface in the calling script as a Lua error with the same
// text.
double Fail(std::string msg) { throw std::runtime_error(msg); }
void Store(LuaFunction f) { g_stored = f; }
void ReleaseStored() { g_stored.Release(); }
int CallStored(int x) { return g_stored.Call<int>(x); }
void CallWith(LuaFunction f, std::string s) { f.Call(s); }

Probe* NewProbe(std::string name) { return g_current->MakeProbe(name); }
Probe* NewBigProbe(std::string name) { return g_current->MakeProbe(name, true); }
void KillProbe(Probe* p) { g_current->Kill(p); }
// Shares its name with the Quaternion overload above, which is why both registrations pick theirs
// with a static_cast.
Probe* Same(Probe* p) { return p; }
int Hits(const Probe& p) { return p.hits; }
const std::string& ProbeName(const Probe& p) { return p.name(); }
void SetProbeName(Probe& p, std::string n) { p.set_name(std::move(n)); }

double RectArea(const Rect& r) { return r.Area(); }
int Tag(const Square& s) { return s.tag; }
std::shared_ptr<Shape> AsShape(std::shared_ptr<Square> s) { return s; }

// Every class that names a base is registered after that base. Several functions in one Method,
// Static or Ctor entry form an overload set under a single script name.
void Register(LuaState& lua) {
  LuaClass<Shape>(lua, "Shape")
      .Ctor<Shape()>()
      .Method<&Shape::Describe>("Describe")
      .Method<&Shape::Area>("Area")
      .Property<&Shape::label, &Shape::label>("label")
      .StaticProperty<&Shape::count, &Shape::count>("count")
      .StaticProperty<&Shape::Version>("version")
      .Static<&Pick, &PickFloat, &PickString, &PickPair, &PickVector, &PickShape>("Pick")
      .Static<&PickList>("PickList")
      .Static<&Fail>("Fail");
  LuaClass<Rect>(lua, "Rect")
      .Base<Shape>()
      .Ctor<Rect(), Rect(double, double)>()
      .Method<&Rect::Scale, &Rect::ScaleXY>("Scale")
      .Property<&Rect::w, &Rect::w>("w")
      .Property<&Rect::h, &Rect::h>("h")
      .Property<&RectArea>("area");
  // Tagged is the first base of Square, so the Rect part sits at an offset inside the object.
  // Reading "tag", calling inherited Rect methods and converting through AsShape give wrong data
  // unless the pointer is adjusted for each cast.
  LuaClass<Square>(lua, "Square").Base<Rect>().Ctor<Square(double)>().Property<&Tag>("tag").Static<&AsShape>("AsShape");
  LuaEnum(lua, "ShapeKind").Value("Round", ShapeKind::Round).Value("Angular", ShapeKind::Angular);

  LuaClass<Object>(lua, "Object");
  LuaClass<Probe>(lua, "Probe")
      .Base<Object>()
      .Static<&NewProbe>("New")
      .Static<&NewBigProbe>("NewBig")
      .Static<&KillProbe>("Kill")
      .Static<static_cast<Probe* (*)(Probe*)>(&Same)>("Same")
      .Method<&Probe::Hit>("Hit")
      .Property<&Hits>("hits")
      .Property<&ProbeName, &SetProbeName>("name");
  LuaClass<BigProbe>(lua, "BigProbe").Base<Probe>().Method<&BigProbe::Size>("Size");
  LuaClass<Tally>(lua, "Tally").Ctor<Tally()>().Method<&Tally::Add>("Add");

  LuaClass<NativeTag>(lua, "Native")
      .Static<&Doubled>("Doubled")
      .Static<static_cast<Quaternion (*)(Quaternion)>(&Same)>("SameQuaternion")
      .Static<&Dim>("Dim")
      .Static<&Reverse>("Reverse")
      .Static<&Split>("Split")
      .Static<&Echo>("Echo")
      .Static<&Flip>("Flip")
      .Static<&Store>("Store")
      .Static<&ReleaseStored>("ReleaseStored")
      .Static<&CallStored>("CallStored")
      .Static<&CallWith>("CallWith");
}

}  // namespace

std::string ScriptDir() { return std::string(QV_SOURCE_DIR) + "/tests/engine/lua/scripts"; }

LuaTest::LuaTest() : lua_(std::make_unique<LuaState>()) {
  g_current = this;
  lua_->AddSearchPath(QV_LUA_LIB_DIR);
  lua_->AddSearchPath(ScriptDir());
  lua_->Start();
  Register(*lua_);
}

LuaTest::~LuaTest() {
  // This global outlives the fixture, so a function still stored in it would count as a leak
  // below.
  g_stored = LuaFunction();
  // A test may have closed the state itself. Then no script can run and there is nothing left to
  // count.
  if (lua_ && !lua_->closed()) {
    // Stopped tasks and a collection drop what scripts still hold, so the handles that remain are
    // real leaks.
    lua_->DoString("Task.StopAll()");
    lua_->Collect();
    EXPECT_EQ(lua_->LiveHandleCount(), 0) << "script function handles leaked";
  }
  // The state goes while the probes are still alive, since probes_ is destroyed only after this
  // body has run.
  lua_.reset();
  g_current = nullptr;
}

Probe* LuaTest::MakeProbe(const std::string& name, bool big) {
  probes_.push_back(big ? std::make_unique<BigProbe>(name) : std::make_unique<Probe>(name));
  return probes_.back().get();
}

void LuaTest::Kill(Probe* p) {
  // The emptied slot stays in the vector, so other probes keep their places. A pointer that
  // matches no slot changes nothing.
  for (auto& owned : probes_)
    if (owned.get() == p) owned.reset();
}

void LuaTest::RunScriptTests(const std::string& file) {
  lua_State* L = lua_->L();
  // Restores the stack on every way out, including the early returns of the ASSERT macros.
  LuaStackGuard guard(L);
  lua_getglobal(L, "dofile");
  lua_pushstring(L, file.c_str());
  ASSERT_NO_THROW(LuaPCall(L, 1, 1)) << file;
  ASSERT_TRUE(lua_istable(L, -1)) << file << " must return a table of tests";
  std::vector<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // The key must stay on the stack for lua_next, so only the value is popped. Test tables need
    // string keys, because lua_tostring would convert a numeric key in place and upset the
    // traversal.
    names.push_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  ASSERT_FALSE(names.empty()) << file << " has no tests";
  // Lua gives no order for table traversal, so sorting makes the run order repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Index -1 relies on the test table being on top again after the previous call, which takes
    // the function off and keeps no results.
    lua_getfield(L, -1, name.c_str());
    try {
      LuaPCall(L, 0, 0);
    } catch (const LuaError& e) {
      ADD_FAILURE() << file << ": " << name << ": " << e.what();
    }
  }
}

}  // namespace engine::luatest
