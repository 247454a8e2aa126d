/*
 * Pins the Markdown text that describes the classes and enums bound to a Lua state. The stub types
 * and functions matter for their C++ signatures; the Register functions bind them, Dump runs three
 * such functions on one state and returns the text, and the tests search it for exact fragments. A
 * class is registered after its base, while a type named only as a parameter may come later,
 * because its name is resolved when the dump is made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_api_dump.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"

namespace engine {
namespace {

enum class Mode { Off = 0, On = 3 };

struct Gadget : Object {
  Gadget() : Object("gadget") {}
  int level = 1;
  std::string label;
  void Poke() {}
  void PokeHard(int) {}
  bool Ready() const { return true; }
  static inline float gain = 1;
  static int Count() { return 2; }
};
struct Widget : Gadget {
  void Spin(double) {}
};
struct Later {};   // registered after the operations that take it
struct Hidden {};  // never registered
struct Plain {
  Plain() = default;
  explicit Plain(std::string) {}
};

void TakesBool(bool) {}
void TakesInt(int) {}
void TakesEnum(Mode) {}
void TakesNumber(double) {}
void TakesString(const std::string&) {}
void TakesBytes(std::vector<uint8_t>) {}
std::vector<std::string> GivesStrings() { return {}; }
std::optional<int> GivesMaybe() { return {}; }
void TakesHandle(LuaFunction, LuaValue) {}
Vector3 GivesVector(Quaternion, Color) { return {}; }
Gadget* GivesGadget(Ref<Widget>) { return nullptr; }
void TakesLater(Later*) {}
void TakesHidden(std::shared_ptr<Hidden>) {}
// Takes the raw state, so its signature says nothing about script arguments; the dump prints (...)
// unless the binding supplies a description, as Described does.
int Raw(lua_State*) { return 0; }

// Two accessors make a property read/write and one makes it read-only, so level and gain are
// writable while ready and count are not. Poke takes two functions as overloads of one script
// name.
void RegisterGadget(LuaState& lua) {
  LuaClass<Gadget>(lua, "Gadget")
      .Method<&Gadget::Poke, &Gadget::PokeHard>("Poke")
      .Method<&Gadget::Ready>("Ready")
      .Property<&Gadget::level, &Gadget::level>("level")
      .Property<&Gadget::Ready>("ready")
      .StaticProperty<&Gadget::gain, &Gadget::gain>("gain")
      .StaticProperty<&Gadget::Count>("count")
      .Static<&TakesBool>("TakesBool")
      .Static<&TakesInt>("TakesInt")
      .Static<&TakesEnum>("TakesEnum")
      .Static<&TakesNumber>("TakesNumber")
      .Static<&TakesString>("TakesString")
      .Static<&TakesBytes>("TakesBytes")
      .Static<&GivesStrings>("GivesStrings")
      .Static<&GivesMaybe>("GivesMaybe")
      .Static<&TakesHandle>("TakesHandle")
      .Static<&GivesVector>("GivesVector")
      .Static<&GivesGadget>("GivesGadget")
      .Static<&TakesLater>("TakesLater")
      .Static<&TakesHidden>("TakesHidden")
      .Raw("Loose", &Raw)
      .Raw("Described", &Raw, "obj:Described(GameObject, function, ...)");
}

void RegisterWidget(LuaState& lua) { LuaClass<Widget>(lua, "Widget").Base<Gadget>().Method<&Widget::Spin>("Spin"); }

void RegisterRest(LuaState& lua) {
  LuaClass<Later>(lua, "Later");
  LuaClass<Plain>(lua, "Plain").Ctor<Plain(), Plain(std::string)>();
  LuaEnum(lua, "Mode").Value("Off", Mode::Off).Value("On", Mode::On);
}

std::string Dump(void (*first)(LuaState&), void (*second)(LuaState&), void (*third)(LuaState&)) {
  // A new state for each call, so no binding carries over from one dump to the next.
  LuaState lua;
  first(lua);
  second(lua);
  third(lua);
  return DumpLuaApi(lua);
}

std::string FullDump() { return Dump(&RegisterGadget, &RegisterWidget, &RegisterRest); }

TEST(LuaApiDump, OperationsReadInScriptTerms) {
  const std::string doc = FullDump();
  const char* lines[] = {
      "- `Gadget.TakesBool(boolean)`",
      "- `Gadget.TakesInt(integer)`",
      "- `Gadget.TakesEnum(integer)`",
      "- `Gadget.TakesNumber(number)`",
      "- `Gadget.TakesString(string)`",
      "- `Gadget.TakesBytes(string)`",
      "- `Gadget.GivesStrings() -> string[]`",
      "- `Gadget.GivesMaybe() -> integer?`",
      "- `Gadget.TakesHandle(function, any)`",
      "- `Gadget.GivesVector(Quaternion, Color) -> Vector3`",
      "- `Gadget.GivesGadget(Widget) -> Gadget`",
      "- `Gadget.TakesLater(Later)`",  // resolved although Later registered afterwards
      "- `Gadget.TakesHidden(?engine::(anonymous namespace)::Hidden)`",
      "- `obj:Poke()`\n- `obj:Poke(integer)`",  // each overload on its own line
      "- `obj:Ready() -> boolean`",
      "- `Gadget.Loose(...)` (arguments not listed)",
      "- `obj:Described(GameObject, function, ...)`",
      "- `Plain.New()`\n- `Plain.New(string)`",
  };
  // Only presence is checked, not order, except in entries that join two overloads by a line
  // break, where they must be adjacent.
  for (const char* line : lines) EXPECT_NE(doc.find(line), std::string::npos) << line << "\n--- in ---\n" << doc;
}

TEST(LuaApiDump, PropertiesShowTypeAndAccess) {
  const std::string doc = FullDump();
  // Rows are sorted by name: count comes before gain although gain was registered first.
  EXPECT_NE(doc.find("**Static properties**\n\n| name | type | access |\n|---|---|---|\n"
                     "| `count` | integer | read |\n| `gain` | number | read/write |\n"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("**Properties**\n\n| name | type | access |\n|---|---|---|\n"
                     "| `level` | integer | read/write |\n| `ready` | boolean | read |\n"),
            std::string::npos)
      << doc;
}

TEST(LuaApiDump, DerivedClassListsOwnMembersAndWhatItInherits) {
  const std::string doc = FullDump();
  const auto at = doc.find("## Widget\n");
  ASSERT_NE(at, std::string::npos) << doc;
  // Cuts out one section, from its heading to the next. If Widget is the last one, find gives npos
  // and substr clamps the huge length to the end of the text.
  const std::string widget = doc.substr(at, doc.find("\n## ", at + 1) - at);
  EXPECT_NE(widget.find("Base: [Gadget](#gadget)"), std::string::npos) << widget;
  EXPECT_NE(widget.find("- `obj:Spin(number)`"), std::string::npos) << widget;
  EXPECT_EQ(widget.find("obj:Poke"), std::string::npos) << "inherited members are not repeated in full";
  EXPECT_NE(widget.find("- from [Gadget](#gadget): `Described`, `GivesGadget`"), std::string::npos) << widget;
  EXPECT_NE(widget.find("`level`"), std::string::npos) << widget;
}

// A member added to a base after a class derived from it is not reachable there, so it is not listed.
TEST(LuaApiDump, BaseMemberAddedAfterDerivingIsNotInherited) {
  LuaState lua;
  RegisterGadget(lua);
  RegisterWidget(lua);
  // Binding the same name again extends the existing class, so Gadget gains PokeLate, but Widget
  // was derived before that.
  LuaClass<Gadget>(lua, "Gadget").Method<&Gadget::Poke>("PokeLate");
  const std::string doc = DumpLuaApi(lua);
  const std::string widget = doc.substr(doc.find("## Widget\n"));
  EXPECT_EQ(widget.find("PokeLate"), std::string::npos) << widget;
  // Asks the live state too, so the text is shown to agree with what scripts can reach.
  lua.DoString("assert(Widget.PokeLate == nil and Gadget.PokeLate ~= nil)");
}

TEST(LuaApiDump, RegisteringANameAgainReplacesIt) {
  LuaState lua;
  LuaClass<Plain>(lua, "Plain").Static<&TakesInt>("Do");
  // A second binding replaces the first, unlike two functions given in one Method call, which
  // become overloads.
  LuaClass<Plain>(lua, "Plain").Static<&TakesString>("Do");
  // Off is set twice and ends as 5, yet it still stands before On with 1, so rows are not ordered
  // by value.
  LuaEnum(lua, "Mode").Value("Off", 0).Value("On", 1).Value("Off", 5);
  const std::string doc = DumpLuaApi(lua);
  EXPECT_NE(doc.find("- `Plain.Do(string)`"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("Plain.Do(integer)"), std::string::npos) << doc;
  EXPECT_NE(doc.find("| `Off` | 5 |\n| `On` | 1 |\n"), std::string::npos) << doc;
  LuaEnum(lua, "Mode").Value("Other", -2);  // a fresh table replaces the global
  const std::string again = DumpLuaApi(lua);
  // The table header is directly followed by Other, so neither Off nor On survived.
  EXPECT_TRUE(again.ends_with("| name | value |\n|---|---|\n| `Other` | -2 |\n")) << again;
}

TEST(LuaApiDump, SameBindingsGiveTheSameTextWhateverTheOrder) {
  const std::string a = Dump(&RegisterGadget, &RegisterWidget, &RegisterRest);
  // Here Later is bound before the operation that takes it, in the first dump after it. Gadget
  // precedes Widget in both, as the base must.
  const std::string b = Dump(&RegisterRest, &RegisterGadget, &RegisterWidget);
  EXPECT_EQ(a, b);
  EXPECT_LT(a.find("## Gadget\n"), a.find("## Later\n"));
  EXPECT_LT(a.find("## Plain\n"), a.find("## Widget\n"));
  EXPECT_EQ(a.back(), '\n');
  // Together with the line before, this demands exactly one newline at the end.
  EXPECT_NE(a.substr(a.size() - 2), "\n\n");
}

}  // namespace
}  // namespace engine
