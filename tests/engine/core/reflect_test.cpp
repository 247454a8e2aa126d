/*
 * Registers a few small C++ types under text names, then reads, writes, creates and calls them
 * through the registry. The fixture registers Mode, Base, Item and Other once for the whole suite,
 * and its Set and Get helpers go from a field name to the stored accessor and on to a real Item.
 * Data travels as Value objects, whose kind is checked against the field when they are stored; a
 * mismatch throws ReflectError. Door and BigDoor are registered within the last test and extend
 * the same checks to components and methods.
 */
#include "engine/core/reflect.h"

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"

namespace engine {
namespace {

// The numbers have a gap, so a lookup that confused a member's value with its position would show.
enum class Mode { Slow = 1, Fast = 4 };

struct Base {
  virtual ~Base() = default;
  int id = 0;
  static inline int s_count = 3;
};
// Covers the field kinds that the tests store or read. The default f = 0.5 lets the CreateObject
// check tell a constructed object from zeroed memory.
struct Item : Base {
  int a = 1;
  std::string s;
  float f = 0.5f;
  bool b = true;
  int64_t big = 0;
  uint8_t small = 0;
  double d = 0;
  Mode mode = Mode::Slow;
  Vector3 pos;
  Color tint;
  std::vector<int> list;
  Dictionary<std::string, int> dict;
  std::shared_ptr<Base> child;
};
// Unrelated to Base, so it serves as the object that a Base field has to refuse.
struct Other {
  int z = 0;
};

class Reflection : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Registrations outlast a single test, and Mode
  // and Base come before Item, which names them as field type and parent.
  static void SetUpTestSuite() {
    Reflect<Mode>("Demo.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
    Reflect<Base>("Demo.Base").Field("id", &Base::id).StaticField("count", &Base::s_count);
    Reflect<Item>("Demo.Item")
        .Base<Base>()
        .Field("a", &Item::a)
        .Field("s", &Item::s)
        .Field("f", &Item::f)
        .Field("b", &Item::b)
        .Field("big", &Item::big)
        .Field("small", &Item::small)
        .Field("d", &Item::d)
        .Field("mode", &Item::mode)
        .Field("pos", &Item::pos)
        .Field("tint", &Item::tint)
        .Field("list", &Item::list)
        .Field("dict", &Item::dict)
        .Field("child", &Item::child);
    Reflect<Other>("Demo.Outer+Other").Field("z", &Other::z);
  }
  const TypeInfo& item() { return *TypeRegistry::Find("Demo.Item"); }
  // The accessor takes an untyped pointer, so the object must be an Item, and the name must be a
  // registered one, as the lookup result is used directly.
  void Set(Item& it, const char* field, const Value& v) { item().FindField(field)->set(&it, v); }
  Value Get(const Item& it, const char* field) { return item().FindField(field)->get(&it); }
};

TEST_F(Reflection, NamesAndLookups) {
  const TypeInfo* other = TypeRegistry::Find("Demo.Outer+Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->shortName, "Other");
  EXPECT_EQ(TypeRegistry::FindShort("Item"), &item());
  EXPECT_EQ(TypeRegistry::FindAny("Demo.Item"), &item());
  EXPECT_EQ(TypeRegistry::Of<Item>(), &item());
  EXPECT_EQ(TypeRegistry::Find("Demo.Nope"), nullptr);
  EXPECT_EQ(TypeRegistry::Of<std::string>(), nullptr);
  ASSERT_NE(TypeRegistry::Find("engine.Vector3"), nullptr);
  EXPECT_NE(TypeRegistry::Find("engine.Color"), nullptr);
}

TEST_F(Reflection, FieldsInDeclarationOrderOwnBeforeInheritedWithStatics) {
  std::vector<std::string> names;
  for (const FieldInfo& f : item().fields()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "s", "f", "b", "big", "small", "d", "mode", "pos", "tint", "list",
                                             "dict", "child", "id", "count"}));
  Item it;
  it.id = 9;
  EXPECT_EQ(Get(it, "id").as<int32_t>(), 9);  // inherited field reached through the derived pointer
  EXPECT_EQ(Get(it, "count").as<int32_t>(), 3);
  EXPECT_TRUE(item().FindField("count")->isStatic);
  EXPECT_EQ(item().FindField("list")->type.ToString(), "List<Int>");
  EXPECT_EQ(item().FindField("dict")->type.ToString(), "Dict<String,Int>");
  EXPECT_EQ(item().FindField("mode")->type.type, TypeRegistry::Of<Mode>());
  Reflect<Item>("Demo.Item2").Field("again", &Item::a);  // a second registration changes nothing
  EXPECT_EQ(item().ownFields.size(), 13u);
  EXPECT_EQ(TypeRegistry::Find("Demo.Item2"), nullptr);
}

TEST_F(Reflection, EnumerationMembers) {
  const TypeInfo* m = TypeRegistry::Of<Mode>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, TypeKind::Enum);
  EXPECT_EQ(m->FindMember("Fast")->value, 4);
  // The int64_t braces select the overload that searches by value instead of by name.
  EXPECT_EQ(m->FindMember(int64_t{1})->name, "Slow");
  EXPECT_EQ(m->FindMember("fast"), nullptr);  // exact names only
}

struct StoreCase {
  const char* field;
  Value value;
  bool ok;
};

TEST_F(Reflection, StoresAcceptOwnKindAndTheListedWidenings) {
  // Integers may widen to int64_t, float or double, and float to double. A narrow integer accepts
  // what fits: 255 goes into the uint8_t, 256 does not. An enum field takes a number or an
  // EnumValue but not a member's name.
  const StoreCase cases[] = {
      {"a", Value(int32_t{5}), true},
      {"a", Value(1.5f), false},
      {"a", Value("5"), false},
      {"big", Value(int32_t{5}), true},
      {"big", Value(int64_t{1} << 40), true},
      {"f", Value(int32_t{1}), true},
      {"f", Value(2.5), false},  // a double is not narrowed
      {"d", Value(0.25f), true},
      {"d", Value(int32_t{2}), true},
      {"small", Value(int32_t{255}), true},
      {"small", Value(int32_t{256}), false},
      {"mode", Value(int32_t{4}), true},
      {"mode", Value(EnumValue{TypeRegistry::Of<Mode>(), 1}), true},
      {"mode", Value("Fast"), false},
      {"s", Value(int32_t{1}), false},
      {"b", Value(int32_t{1}), false},
      {"pos", Value(Vector3(1, 2, 3)), true},
      {"pos", Value(Color()), false},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + FieldKindName(c.value.kind()));
    Item it;
    if (c.ok) {
      EXPECT_NO_THROW(Set(it, c.field, c.value));
    } else {
      EXPECT_THROW(Set(it, c.field, c.value), ReflectError);
    }
  }
  // Not throwing is not enough: these stores check the converted result, 1 to 1.0f and 4 to
  // Mode::Fast.
  Item it;
  Set(it, "f", Value(int32_t{1}));
  EXPECT_EQ(it.f, 1.0f);
  Set(it, "mode", Value(int32_t{4}));
  EXPECT_EQ(it.mode, Mode::Fast);
}

TEST_F(Reflection, ListsAndDictionariesConvertElementWise) {
  Item it;
  auto l = MakeList(FieldType{FieldKind::Int});
  l->items = {Value(int32_t{1}), Value(int32_t{2})};
  Set(it, "list", l);
  EXPECT_EQ(it.list, (std::vector<int>{1, 2}));
  // Adding an element of another kind is accepted here; the mismatch surfaces when the list is
  // stored, and one bad element fails the whole store.
  l->items.push_back(Value("x"));
  EXPECT_THROW(Set(it, "list", l), ReflectError);

  auto d = MakeDict(FieldType{FieldKind::String}, FieldType{FieldKind::Int});
  d->Add("a", int32_t{1});
  d->Add("b", int32_t{2});
  // A repeated key is refused, so the field below still receives two entries.
  EXPECT_THROW(d->Add("a", int32_t{3}), ReflectError);
  Set(it, "dict", d);
  ASSERT_EQ(it.dict.size(), 2u);
  EXPECT_EQ(it.dict.begin()->first, "a");  // insertion order
  Value back = Get(it, "dict");
  ASSERT_EQ(back.kind(), FieldKind::Dict);
  EXPECT_EQ(back.dict().entries[1].first.as<std::string>(), "b");
  EXPECT_EQ(back.dict().entries[1].second.as<int32_t>(), 2);
}

TEST_F(Reflection, ObjectValueCarriesRuntimeClass) {
  Item it;
  auto sub = std::make_shared<Item>();
  sub->a = 42;
  it.child = sub;
  Value v = Get(it, "child");
  ASSERT_TRUE(v.is<ObjectValue>());
  EXPECT_EQ(v.as<ObjectValue>().type, &item());  // declared Base, holds an Item
  EXPECT_EQ(item().FindField("child")->type.type, TypeRegistry::Of<Base>());

  Item copy;
  Set(copy, "child", v);
  // The object is shared, not cloned: both children point to the same Item.
  EXPECT_EQ(copy.child.get(), sub.get());
  ObjectValue fresh = TypeRegistry::Find("Demo.Outer+Other")->CreateObject();
  EXPECT_THROW(Set(copy, "child", fresh), ReflectError);  // Other is not a Base
  Set(copy, "child", Value());
  EXPECT_EQ(copy.child, nullptr);

  ObjectValue made = item().CreateObject();
  ASSERT_NE(made.ptr, nullptr);
  EXPECT_EQ(static_cast<Item*>(made.ptr.get())->f, 0.5f);  // defaults
}

class Door : public Behaviour {
 public:
  int opened = 0;
  std::string last;
  void Open() { ++opened; }
  void Say(std::string_view t) { last = std::string(t); }
};
// Adds no members of its own, so whatever is found on it was inherited.
class BigDoor : public Door {};

TEST_F(Reflection, MethodsAndFieldsOfEngineObjectsByName) {
  Reflect<Door>("Demo.Door").Base<Behaviour>().Method("Open", &Door::Open).Method("Say", &Door::Say);
  Reflect<BigDoor>("Demo.BigDoor").Base<Door>();
  const TypeInfo* big = TypeRegistry::Of<BigDoor>();
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->isComponent());
  const MethodInfo* open = big->FindMethod("Open");
  ASSERT_NE(open, nullptr);
  // comp owns the component, which was created without a GameObject, so door is valid only while
  // comp lives.
  auto comp = big->createComponent();
  auto* door = dynamic_cast<BigDoor*>(comp.get());
  ASSERT_NE(door, nullptr);
  // dynamic_cast to void* yields the address of the complete object, which is what the untyped
  // call receives even for a method declared on Door.
  open->call(dynamic_cast<void*>(door), {});
  EXPECT_EQ(door->opened, 1);
  EXPECT_TRUE(big->FindMethod("Say")->takesText);
  // Behaviour's registered property is inherited.
  SetField(*door, "enabled", Value(false));
  EXPECT_FALSE(door->enabled());
  EXPECT_THROW(SetField(*door, "nope", Value(1)), ReflectError);
}

}  // namespace
}  // namespace engine
