/*
 * Checks QvJsonTool, which writes reflected C++ objects as JSON and reads them back. The Demo
 * types are registered once with engine::Reflect, and from then on the tool finds them through the
 * ClassName in the text. Most tests write a value with the fixture's Json, compare the exact text,
 * and turn it back with Read; others call the untyped AllJsonToObject and look at the kind of
 * Value it yields. Three outcomes are kept apart throughout: a value that is absent and leaves the
 * field at its default, a JsonDataError for data that does not fit, and a parse_error for text
 * that is not acceptable JSON.
 */
#include "data/qv_json_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"

namespace Demo {

// The numbers matter: tests store 1 and expect Fast, and use 2 as a value that names no member.
enum class Mode { Slow, Fast };

struct Item {
  int a = 0;
  std::string s;
  float f = 0;
  bool b = false;
};

// Shares the field a with Item but has c in place of the rest, which lets a test see what is read
// when an Other sits in a list of Items.
struct Other {
  int a = 0;
  int c = 0;
};

// Holds one field for each kind of value the tool has to handle. Two of them are never written:
// wide, because it is a 64-bit integer, and kEpsilon, although it is registered and not empty.
struct Bag {
  std::vector<int> nums;
  std::vector<float> floats;
  engine::Dictionary<std::string, int> d;
  engine::Dictionary<int, Item> byId;
  Mode mode = Mode::Slow;
  std::vector<Item> items;
  Item inner;
  double dbl = 0;
  float small = 0;
  uint8_t byte = 0;
  int64_t wide = 0;
  engine::Vector3 pos;
  engine::Color tint;
  std::vector<engine::Vector3> path;
  std::string kEpsilon = "skipped";
};

struct Tuning {
  int level = 0;
};

}  // namespace Demo

namespace {

using engine::Value;

// The initialiser of a function-local static runs on the first call only, so the types are
// registered once even though SetUp calls this before each test.
void RegisterTypes() {
  static const bool done = [] {
    engine::Reflect<Demo::Mode>("Demo.Mode").Value("Slow", Demo::Mode::Slow).Value("Fast", Demo::Mode::Fast);
    // The order of the Field calls is the order in which members are written, so moving one
    // changes the exact texts expected below.
    engine::Reflect<Demo::Item>("Demo.Item")
        .Field("a", &Demo::Item::a)
        .Field("s", &Demo::Item::s)
        .Field("f", &Demo::Item::f)
        .Field("b", &Demo::Item::b);
    engine::Reflect<Demo::Other>("Demo.Other").Field("a", &Demo::Other::a).Field("c", &Demo::Other::c);
    engine::Reflect<Demo::Bag>("Demo.Bag")
        .Field("nums", &Demo::Bag::nums)
        .Field("floats", &Demo::Bag::floats)
        .Field("d", &Demo::Bag::d)
        .Field("byId", &Demo::Bag::byId)
        .Field("mode", &Demo::Bag::mode)
        .Field("items", &Demo::Bag::items)
        .Field("inner", &Demo::Bag::inner)
        .Field("dbl", &Demo::Bag::dbl)
        .Field("small", &Demo::Bag::small)
        .Field("byte", &Demo::Bag::byte)
        .Field("wide", &Demo::Bag::wide)
        .Field("pos", &Demo::Bag::pos)
        .Field("tint", &Demo::Bag::tint)
        .Field("path", &Demo::Bag::path)
        .Field("kEpsilon", &Demo::Bag::kEpsilon);
    // Registered under a prefix other than its C++ namespace, so that TypeLookupOrder can find it
    // by the bare name Tuning.
    engine::Reflect<Demo::Tuning>("XDefine.Tuning").Field("level", &Demo::Tuning::level);
    return true;
  }();
  (void)done;
}

class JsonToolTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTypes(); }

  // Takes calls that already hold a Value, since a non-template wins over an equally good
  // template. The fallback text is not valid JSON, so it cannot be mistaken for real output.
  static std::string Json(const Value& v) { return QvJsonTool::ToJson(v).value_or("<nothing>"); }
  template <class T>
  static std::string Json(const T& v) {
    return QvJsonTool::ToJson(v).value_or("<nothing>");
  }
  // Reads text as a T. If nothing comes back, the test is marked as failed but goes on with a
  // default T; ASSERT_TRUE would not compile here, because it returns without a value.
  template <class T>
  static T Read(const std::string& text) {
    auto v = QvJsonTool::ToObjectByPath<T>(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(T{});
  }
};

TEST_F(JsonToolTest, ItemWritesMembersInFieldOrder) {
  const Demo::Item item{1, "x", 0.5f, true};
  EXPECT_EQ(Json(item), R"({"ClassName":"Demo.Item","a":1,"s":"x","f":0.5,"b":true})");
}

TEST_F(JsonToolTest, EmptyStringIsLeftOutAndReadsBackAsDefault) {
  // An empty string has no written form. Reading gives the same object only because the default of
  // s is empty too.
  const std::string text = Json(Demo::Item{1, "", 0.5f, true});
  EXPECT_EQ(text, R"({"ClassName":"Demo.Item","a":1,"f":0.5,"b":true})");
  const auto back = Read<Demo::Item>(text);
  EXPECT_EQ(back.a, 1);
  EXPECT_EQ(back.s, "");
  EXPECT_TRUE(back.b);
}

TEST_F(JsonToolTest, WholeFloatIsWrittenWithoutPointAndReadBack) {
  const std::string text = Json(Demo::Item{0, "", 1.0f, false});
  EXPECT_EQ(text, R"({"ClassName":"Demo.Item","a":0,"f":1,"b":false})");
  // The text 1 reads as an integer, as nothing in it tells of a float. The round trip works
  // because storing into a float field accepts an integer.
  EXPECT_EQ(QvJsonTool::AllJsonToObject(JsonNode::parse("1")).kind(), engine::FieldKind::Int);
  EXPECT_EQ(Read<Demo::Item>(text).f, 1.0f);
}

TEST_F(JsonToolTest, NumberFormats) {
  // Floats are written with up to 7 significant digits and doubles with up to 15, so 1.0 / 3 ends
  // after fifteen 3s. Very large and very small values use E, a sign and at least two exponent
  // digits.
  const std::pair<Value, const char*> cases[] = {
      {Value(0.1f), "0.1"},
      {Value(1e-5f), "1E-05"},
      {Value(1e20f), "1E+20"},
      {Value(123456.7f), "123456.7"},
      {Value(1234567.0f), "1234567"},
      {Value(0.1), "0.1"},
      {Value(1.0 / 3), "0.333333333333333"},
      {Value(-2.5f), "-2.5"},
      {Value(int32_t{-7}), "-7"},
      {Value(uint8_t{200}), "200"},
      {Value(true), "true"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Json(value), text);
}

TEST_F(JsonToolTest, EmptyContainersAreLeftOut) {
  Demo::Bag bag;
  bag.kEpsilon = "";
  // Absent from this text are the six empty containers, the 64-bit wide and kEpsilon, and inside
  // inner the empty s. Zeros and false are written, so only emptiness leaves a member out.
  EXPECT_EQ(Json(bag),
            R"({"ClassName":"Demo.Bag","mode":"enum:Demo.Mode:Slow","inner":{"ClassName":"Demo.Item","a":0,"f":0,)"
            R"("b":false},"dbl":0,"small":0,"byte":0,"pos":{"ClassName":"engine.Vector3","x":0,"y":0,"z":0},)"
            R"("tint":{"ClassName":"engine.Color","r":0,"g":0,"b":0,"a":1}})");
}

TEST_F(JsonToolTest, DictionaryWritesKeyValueObjectsAndReadsBack) {
  Demo::Bag bag;
  bag.d.Add("a", 1);
  bag.d.Add("b", 2);
  const std::string text = Json(bag);
  EXPECT_NE(text.find(R"("d":[{"KEY":"a","VALUE":1},{"KEY":"b","VALUE":2}])"), std::string::npos) << text;

  // Read without a target type, the entries themselves decide the kinds: string keys and integer
  // values. Entries keep their order in the text.
  const Value d = QvJsonTool::AllJsonToObject(JsonNode::parse(R"([{"KEY":"a","VALUE":1},{"KEY":"b","VALUE":2}])"));
  ASSERT_TRUE(QvJsonTool::isDictionary(d));
  EXPECT_EQ(d.dict().key.kind, engine::FieldKind::String);
  EXPECT_EQ(d.dict().value.kind, engine::FieldKind::Int);
  ASSERT_EQ(d.dict().entries.size(), 2u);
  EXPECT_EQ(d.dict().entries[1].first, Value("b"));
  EXPECT_EQ(d.dict().entries[1].second, Value(int32_t{2}));
  EXPECT_EQ(Read<Demo::Bag>(text).d, bag.d);
}

TEST_F(JsonToolTest, DictionaryOfObjectsWithIntegerKeys) {
  Demo::Bag bag;
  bag.byId.Add(7, Demo::Item{1, "x", 0, false});
  bag.byId.Add(9, Demo::Item{2, "", 0, true});
  // Integer keys stay integers in the text, and each VALUE carries its own ClassName, which is how
  // the Items are found again.
  const auto back = Read<Demo::Bag>(Json(bag));
  ASSERT_EQ(back.byId.size(), 2u);
  EXPECT_EQ(back.byId.Find(7)->s, "x");
  EXPECT_TRUE(back.byId.Find(9)->b);
}

TEST_F(JsonToolTest, BrokenDictionariesAreErrors) {
  const char* cases[] = {
      R"([{"KEY":"a","VALUE":1},{"KEY":"a","VALUE":2}])",    // duplicate key
      R"([{"KEY":"a","VALUE":1},{"KEY":"b","VALUE":"x"}])",  // value of another kind
      R"([{"KEY":"a","VALUE":1},{"KEY":2,"VALUE":2}])",      // key of another kind
      R"([{"KEY":1.5,"VALUE":1}])",                          // key neither string nor integer
      R"([{"KEY":"a","VALUE":1},{"VALUE":2}])",              // no KEY
  };
  // All of these are valid JSON, so the error comes from building the dictionary and not from the
  // parser.
  for (const char* text : cases) {
    EXPECT_THROW(QvJsonTool::AllJsonToObject(JsonNode::parse(text)), JsonDataError) << text;
  }
  // The message quotes a key nested as deep as the parser allows, but only its start.
  const std::string deepKey = R"([{"KEY":"a","VALUE":1},{"KEY":)" + qv_test::DeepArray(500) + R"(,"VALUE":2}])";
  try {
    QvJsonTool::ToObject(QvJsonTool::Text(deepKey));
    ADD_FAILURE() << "no error";
  } catch (const JsonDataError& e) {
    EXPECT_NE(std::string(e.what()).find("dictionary KEY [[["), std::string::npos);
    // The key alone opens hundreds of brackets, so a message quoting it whole would not stay below
    // 300 characters.
    EXPECT_LT(std::string(e.what()).size(), 300u);
  }
  // Values of no readable kind are skipped.
  const Value d = QvJsonTool::AllJsonToObject(JsonNode::parse(
      R"([{"KEY":"a","VALUE":1},{"KEY":"b","VALUE":null},{"KEY":"c","VALUE":{"ClassName":"No.Such"}}])"));
  EXPECT_EQ(d.dict().entries.size(), 1u);
}

TEST_F(JsonToolTest, EnumStrings) {
  Demo::Bag bag;
  bag.mode = Demo::Mode::Fast;
  EXPECT_NE(Json(bag).find(R"("mode":"enum:Demo.Mode:Fast")"), std::string::npos);

  struct Case {
    const char* text;
    bool found;
  };
  // Text may stand before the enum: prefix, but the member name is case-sensitive. A type that is
  // unknown or is no enumeration, or a missing member part, gives an absent value: neither an
  // error nor the raw string.
  for (const Case& c :
       {Case{"enum:Demo.Mode:Fast", true}, Case{"xx enum:Demo.Mode:Fast", true}, Case{"enum:Demo.Mode:fast", false},
        Case{"enum:Demo.Nope:Fast", false}, Case{"enum:Demo.Mode", false}, Case{"enum:Demo.Item:a", false}}) {
    const Value v = QvJsonTool::AllJsonToObject(JsonNode(c.text));
    EXPECT_EQ(!v.absent(), c.found) << c.text;
  }
  // The type named for inner is unknown, so that field is skipped, while mode and nums are still
  // read.
  const auto back =
      Read<Demo::Bag>(R"({"ClassName":"Demo.Bag","mode":"enum:Demo.Mode:Fast","nums":[1],"inner":"enum:No.Type:X"})");
  EXPECT_EQ(back.mode, Demo::Mode::Fast);
  EXPECT_EQ(back.nums, std::vector<int>{1});
  // Medium is no member of Mode, so the value is absent and mode keeps its default, Slow.
  EXPECT_EQ(Read<Demo::Bag>(R"({"ClassName":"Demo.Bag","mode":"enum:Demo.Mode:Medium"})").mode, Demo::Mode::Slow);
  // An integer stores into an enumeration field.
  EXPECT_EQ(Read<Demo::Bag>(R"({"ClassName":"Demo.Bag","mode":1})").mode, Demo::Mode::Fast);
}

// A number that names no member is kept: it is written as that number, which reads back the same.
TEST_F(JsonToolTest, EnumValueOfNoMemberSurvivesSaveAndLoad) {
  // Mode knows 0 and 1, so 2 has no name to write as enum:Demo.Mode:..., and the bare number takes
  // its place.
  const auto bag = Read<Demo::Bag>(R"({"ClassName":"Demo.Bag","mode":2})");
  EXPECT_EQ(static_cast<int>(bag.mode), 2);
  const std::string text = Json(bag);
  EXPECT_NE(text.find(R"("mode":2,)"), std::string::npos) << text;
  EXPECT_EQ(static_cast<int>(Read<Demo::Bag>(text).mode), 2);
  EXPECT_EQ(QvJsonTool::ObjectToJson(engine::EnumValue{engine::TypeRegistry::Of<Demo::Mode>(), -3}, "Demo.Mode"), "-3");
}

// Kind None covers more than null: an empty list, an object with no ClassName or an unknown one, a
// list of such objects, and integers outside 32 bits. 5000000000 does not turn into a float, and
// -2147483649 is just one below the lowest int32_t.
TEST_F(JsonToolTest, ReadKindsInOrder) {
  const std::pair<const char*, engine::FieldKind> cases[] = {
      {"5", engine::FieldKind::Int},
      {"\"s\"", engine::FieldKind::String},
      {"2.5", engine::FieldKind::Float},
      {"true", engine::FieldKind::Bool},
      {"null", engine::FieldKind::None},
      {"[]", engine::FieldKind::None},
      {"5000000000", engine::FieldKind::None},
      {"-2147483649", engine::FieldKind::None},
      {"{\"a\":1}", engine::FieldKind::None},
      {R"({"ClassName":"No.Such"})", engine::FieldKind::None},
      {"[{\"a\":1}]", engine::FieldKind::None},
      {"[null]", engine::FieldKind::None},
      {R"({"ClassName":"Demo.Item"})", engine::FieldKind::Object},
      {"[1,2]", engine::FieldKind::List},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_EQ(QvJsonTool::AllJsonToObject(JsonNode::parse(text)).kind(), kind) << text;
  }
}

TEST_F(JsonToolTest, OutOfRangeNumberKeepsTheDefault) {
  // The oversized a counts as absent, so it is skipped without an error and the members after it
  // are still read.
  const auto back = Read<Demo::Item>(R"({"ClassName":"Demo.Item","a":5000000000,"f":2})");
  EXPECT_EQ(back.a, 0);
  EXPECT_EQ(back.f, 2.0f);
}

// A float has no JSON form beyond its range: such a number reads as absent, and a non-finite value is
// left out when written, so what is written always reads back.
TEST_F(JsonToolTest, NumbersBeyondTheFloatRangeNeverMakeTextThatIsNotJson) {
  EXPECT_EQ(Read<Demo::Item>(R"({"ClassName":"Demo.Item","a":1,"f":8E38})").f, 0.0f);  // the default
  EXPECT_TRUE(QvJsonTool::AllJsonToObject(JsonNode::parse("-32E232")).absent());
  for (float f : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    // Only f is missing from the text; the members before and after it are written as usual.
    EXPECT_EQ(Json(Demo::Item{1, "x", f, true}), R"({"ClassName":"Demo.Item","a":1,"s":"x","b":true})") << f;
  }
  // getJsonNum differs here from reading a value: a number too large for a float becomes infinity
  // and is not treated as absent.
  EXPECT_EQ(QvJsonTool::getJsonNum(JsonNode::parse("1e300")), std::numeric_limits<float>::infinity());
}

TEST_F(JsonToolTest, ListWithMixedClassesIsReadAsTheFirstClass) {
  // The first element settles the class for the whole list. The second is therefore read as an
  // Item: its a is taken, its c matches no field and is ignored, and s stays empty.
  const Value v = QvJsonTool::AllJsonToObject(
      JsonNode::parse(R"([{"ClassName":"Demo.Item","a":1,"s":"x"},{"ClassName":"Demo.Other","a":2,"c":3}])"));
  ASSERT_TRUE(QvJsonTool::isList(v));
  const auto items = QvJsonTool::CheckListType<Demo::Item>(v);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].a, 2);
  EXPECT_EQ((*items)[1].s, "");
  // Asking for the wrong element type, or passing a value that is no list, yields nullopt and does
  // not throw.
  EXPECT_FALSE(QvJsonTool::CheckListType<std::string>(v).has_value());
  EXPECT_FALSE(QvJsonTool::CheckListType<int>(Value(int32_t{1})).has_value());
}

TEST_F(JsonToolTest, PlainListsAndTheirErrors) {
  // Elements of a list must agree in kind, whichever comes first. A null after a readable element
  // is an error too, unlike a null VALUE in a dictionary, which is skipped.
  EXPECT_THROW(QvJsonTool::AllJsonToObject(JsonNode::parse(R"([1,"a"])")), JsonDataError);
  EXPECT_THROW(QvJsonTool::AllJsonToObject(JsonNode::parse(R"(["a",1])")), JsonDataError);
  EXPECT_THROW(QvJsonTool::AllJsonToObject(JsonNode::parse(R"([true,null])")), JsonDataError);
  // Whole floats lose their point when written, so integers in a float list still read as floats.
  Demo::Bag bag;
  bag.floats = {1.0f, 0.5f};
  const std::string text = Json(bag);
  EXPECT_NE(text.find(R"("floats":[1,0.5])"), std::string::npos) << text;
  // The written list starts with the integer 1 followed by 0.5, and this mix must not be refused
  // the way [1,"a"] is.
  EXPECT_EQ(Read<Demo::Bag>(text).floats, bag.floats);
  const Value v = QvJsonTool::AllJsonToObject(JsonNode::parse("[0.5,1]"));
  EXPECT_EQ(v.list().element.kind, engine::FieldKind::Float);
}

TEST_F(JsonToolTest, KeyValueListIsADictionary) {
  // A list whose elements carry KEY and VALUE is taken as a dictionary, so isDictionary holds even
  // with a single entry.
  const Value v =
      QvJsonTool::AllJsonToObject(JsonNode::parse(R"([{"KEY":1,"VALUE":{"ClassName":"Demo.Item","a":4}}])"));
  ASSERT_TRUE(QvJsonTool::isDictionary(v));
  EXPECT_EQ(v.dict().key.kind, engine::FieldKind::Int);
  EXPECT_EQ(v.dict().value.kind, engine::FieldKind::Object);
}

TEST_F(JsonToolTest, TopLevelListsAreBareArrays) {
  const std::vector<Demo::Item> items{{1, "x", 0, false}, {2, "", 0.25f, true}};
  EXPECT_EQ(Json(items), R"([{"ClassName":"Demo.Item","a":1,"s":"x","f":0,"b":false},)"
                         R"({"ClassName":"Demo.Item","a":2,"f":0.25,"b":true}])");
  // With nothing to write the result is nullopt, not the text []. The same goes for a list that
  // holds only empty strings.
  EXPECT_EQ(QvJsonTool::ToJson(std::vector<Demo::Item>{}), std::nullopt);
  EXPECT_EQ(QvJsonTool::ToJson(std::vector<std::string>{"", ""}), std::nullopt);
  // Empty strings are dropped from lists, so the elements after them move up and positions are not
  // kept.
  EXPECT_EQ(Json(std::vector<std::string>{"", "a"}), R"(["a"])");
  EXPECT_EQ(QvJsonTool::ToJson(Value()), std::nullopt);
  EXPECT_EQ(QvJsonTool::ToJson(Value("")), std::nullopt);
}

TEST_F(JsonToolTest, NestedObjectsAndListsRoundTrip) {
  Demo::Bag bag;
  bag.nums = {3, -1};
  bag.items = {{1, "a", 0.5f, true}, {2, "b", 1.5f, false}};
  bag.inner = {9, "in", 2.25f, true};
  bag.dbl = 0.1;
  bag.small = 1e-5f;
  bag.byte = 255;
  bag.wide = 1;  // 64-bit integers write nothing
  bag.pos = {1, 2.5f, -3};
  bag.tint = {0.5f, 0.25f, 1, 1};
  bag.path = {{1, 2, 3}, {4, 5, 6}};
  const std::string text = Json(bag);
  // The test gave wide a value of 1, so its absence from the text is due to its type and not to a
  // default.
  EXPECT_EQ(text.find("wide"), std::string::npos);
  EXPECT_EQ(text.find("kEpsilon"), std::string::npos);
  const auto back = Read<Demo::Bag>(text);
  EXPECT_EQ(back.nums, bag.nums);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[1].s, "b");
  EXPECT_EQ(back.items[1].f, 1.5f);
  EXPECT_EQ(back.inner.s, "in");
  // 0.1 is written exactly as that, but reading rounds it to the nearest float, about 0.100000001,
  // before it is widened to double.
  EXPECT_EQ(back.dbl, static_cast<double>(0.1f));  // read through a 32-bit float
  EXPECT_EQ(back.small, 1e-5f);
  EXPECT_EQ(back.byte, 255);
  EXPECT_EQ(back.wide, 0);
  EXPECT_EQ(back.pos, bag.pos);
  EXPECT_EQ(back.tint, bag.tint);
  EXPECT_EQ(back.path, bag.path);
  // This comes from the member's default, as the text does not mention kEpsilon.
  EXPECT_EQ(back.kEpsilon, "skipped");
}

TEST_F(JsonToolTest, StringsAreEscaped) {
  const std::string raw = "q\"b\\s/\n\t\x01中";
  const std::string text = Json(Demo::Item{0, raw, 0, false});
  EXPECT_NE(text.find(R"("s":"q\"b\\s/\n\t\u0001中")"), std::string::npos) << text;
  EXPECT_EQ(Read<Demo::Item>(text).s, raw);
}

TEST_F(JsonToolTest, StoreMismatchEndsTheReadAndKeepsWhatWasApplied) {
  Demo::Item item;
  // Members are applied in text order. f is stored first, the string for the integer a throws, and
  // b is never reached. The object is not rolled back, so callers can be left with a partly filled
  // one.
  EXPECT_THROW(QvJsonTool::JsonToObject(item, JsonNode::parse(R"({"f":2.5,"a":"text","b":true})")), JsonDataError);
  EXPECT_EQ(item.f, 2.5f);
  EXPECT_FALSE(item.b);
  // In order: a fraction into an integer, a number into a string, a number into a bool, and an
  // object into an integer. None of them is converted.
  const char* mismatches[] = {R"({"a":1.5})", R"({"s":3})", R"({"b":1})", R"({"a":{"ClassName":"Demo.Item"}})"};
  for (const char* text : mismatches) {
    Demo::Item fresh;
    EXPECT_THROW(QvJsonTool::JsonToObject(fresh, JsonNode::parse(text)), JsonDataError) << text;
  }
  Demo::Item ok;
  // Field names are case-sensitive, so A is ignored like unknown. ClassName is not compared with
  // the target either, since the caller has already chosen the object.
  QvJsonTool::JsonToObject(ok, JsonNode::parse(R"({"A":5,"ClassName":"Whatever","unknown":1,"a":3})"));
  EXPECT_EQ(ok.a, 3);
}

TEST_F(JsonToolTest, TypeLookupOrder) {
  // Checked first, because the comparison below would also hold if both lookups returned null.
  EXPECT_NE(QvJsonTool::getTypeByString("Tuning"), nullptr);
  EXPECT_EQ(QvJsonTool::getTypeByString("Tuning"), QvJsonTool::getTypeByString("XDefine.Tuning"));
  EXPECT_NE(QvJsonTool::getTypeByString("Demo.Item"), nullptr);
  // The bare name works for Tuning but not for Item: a type registered under Demo has to be named
  // in full.
  EXPECT_EQ(QvJsonTool::getTypeByString("Item"), nullptr);
  EXPECT_EQ(QvJsonTool::getTypeByString("No.Such"), nullptr);
  EXPECT_EQ(Read<Demo::Tuning>(R"({"ClassName":"Tuning","level":4})").level, 4);
}

TEST_F(JsonToolTest, Vector3AndColorFallback) {
  // No type is registered here as My.Vector3, yet the name still leads to engine::Vector3. The
  // bare names Vector3 and Color work as well.
  const Value v = QvJsonTool::getObjectByClassName("My.Vector3", JsonNode::parse(R"({"x":1,"y":2.5,"z":-1})"), false);
  EXPECT_EQ(v.as<engine::Vector3>(), engine::Vector3(1, 2.5f, -1));
  const Value c = QvJsonTool::AllJsonToObject(JsonNode::parse(R"({"ClassName":"Color","r":1,"g":0,"b":0.5,"a":1})"));
  EXPECT_EQ(c.as<engine::Color>(), engine::Color(1, 0, 0.5f, 1));
  // The second element has no ClassName and would be absent on its own; in the list it takes the
  // class of the first.
  const Value list = QvJsonTool::AllJsonToObject(
      JsonNode::parse(R"([{"ClassName":"Vector3","x":1,"y":2,"z":3},{"x":4,"y":5,"z":6}])"));
  ASSERT_EQ(list.list().items.size(), 2u);
  EXPECT_EQ(list.list().items[1].as<engine::Vector3>(), engine::Vector3(4, 5, 6));
  // The fallback does not reach every name: Quaternion is simply absent. A Vector3 that lacks y
  // and z, however, is an error and is not filled up with zeros.
  EXPECT_TRUE(QvJsonTool::getObjectByClassName("Quaternion", JsonNode::parse("{}"), false).absent());
  EXPECT_THROW(QvJsonTool::getObjectByClassName("Vector3", JsonNode::parse(R"({"x":1})"), false), JsonDataError);
}

TEST_F(JsonToolTest, JsonNum) {
  // Whatever is not a number gives 0, including the string "4". Integers beyond 32 bits are
  // accepted here, unlike in AllJsonToObject.
  const std::pair<const char*, float> cases[] = {{"3", 3},     {"2.5", 2.5f}, {"5000000000", 5e9f},
                                                 {"\"4\"", 0}, {"true", 0},   {"null", 0}};
  for (const auto& [text, num] : cases) EXPECT_EQ(QvJsonTool::getJsonNum(JsonNode::parse(text)), num) << text;
}

TEST_F(JsonToolTest, NamedListForm) {
  const std::vector<Demo::Item> items{{1, "x", 0.5f, true}, {2, "", 0, false}};
  // With an empty name the list is stored under the class name without its namespace, Item.
  // Elements carry no ClassName in this form, so a reader must know the type.
  EXPECT_EQ(QvJsonTool::listToJson(items, "").value_or(""),
            R"({"Item":[{"a":1,"s":"x","f":0.5,"b":true},{"a":2,"f":0,"b":false}]})");
  EXPECT_EQ(QvJsonTool::listToJson(items, "rows").value_or("").substr(0, 9), R"({"rows":[)");
  EXPECT_EQ(QvJsonTool::listToJson(std::vector<Demo::Item>{}, "rows"), std::nullopt);
}

TEST_F(JsonToolTest, JsonToList) {
  std::vector<Demo::Item> list;
  // The name items is not passed in: the array is found because it is the object's single member.
  const JsonNode named = JsonNode::parse(R"({"items":[{"a":1},{"a":2,"s":"y"}]})");
  ASSERT_EQ(QvJsonTool::JsonToList(list, &named), &list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].s, "y");

  // A bare array, an object with two members, a number and an empty object are all passed over,
  // and the list keeps the two elements it already had.
  const char* unchanged[] = {R"([{"a":1}])", R"({"a":[{"a":1}],"b":[]})", "5", "{}"};
  for (const char* text : unchanged) {
    const JsonNode node = JsonNode::parse(text);
    QvJsonTool::JsonToList(list, &node);
    EXPECT_EQ(list.size(), 2u) << text;
  }
  // Otherwise the result points to the list passed in; a null node gives null.
  EXPECT_EQ(QvJsonTool::JsonToList(list, nullptr), nullptr);

  std::vector<Demo::Item> objects;
  // ObjectToList gathers from several members: an object adds one element, an array adds each of
  // its own, and the number is skipped, giving 1 + 2 = 3 elements in text order.
  QvJsonTool::ObjectToList(objects, JsonNode::parse(R"({"one":{"a":1},"skip":3,"many":[{"a":2},{"a":3}]})"));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[2].a, 3);
}

TEST_F(JsonToolTest, PathHelpers) {
  engine::ScopedLogCapture log;
  // Absent text is reported in the log and gives nullopt. Text that names another class than the
  // one asked for throws instead.
  EXPECT_EQ(QvJsonTool::ToObjectByPath<Demo::Item>(std::nullopt), std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, " Miss "));
  EXPECT_THROW(QvJsonTool::ToObjectByPath<Demo::Item>(R"({"ClassName":"Demo.Other"})"), JsonDataError);
  EXPECT_THROW(QvJsonTool::ToObjectByPath<Demo::Item>("{broken"), nlohmann::json::parse_error);

  qv_test::ScratchDir dir{"qv_json_tool"};
  const auto file = dir / "item.json";
  QvJsonTool::SaveJson(Json(Demo::Item{5, "中", 0, false}), file);
  const auto item = QvJsonTool::ToObjectByPathIO<Demo::Item>(file);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->a, 5);
  EXPECT_EQ(item->s, "中");

  const auto empty = dir / "empty.json";
  // An empty file exists but counts as absent text, so it is logged with its path and gives
  // nullopt. A file that does not exist throws.
  QvJsonTool::SaveJson("", empty);
  EXPECT_EQ(QvJsonTool::ToObjectByPathIO<Demo::Item>(empty), std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, empty.string() + " Miss "));
  EXPECT_THROW(QvJsonTool::ToObjectByPathIO<Demo::Item>(dir / "missing.json"), JsonDataError);
  // SaveJson does not create the missing directory.
  EXPECT_THROW(QvJsonTool::SaveJson("{}", dir / "no_dir" / "x.json"), JsonDataError);
}

TEST_F(JsonToolTest, ReadJsonAndToObjectOfAbsentText) {
  EXPECT_EQ(QvJsonTool::ReadJson(std::nullopt), std::nullopt);
  EXPECT_TRUE(QvJsonTool::ToObject(std::nullopt).absent());
  EXPECT_EQ(QvJsonTool::ReadJson("[1]")->size(), 1u);
  EXPECT_THROW(QvJsonTool::ReadJson("[1"), nlohmann::json::parse_error);
}

// Every reading entry point refuses text nested past the limit with a parse error naming what it read.
TEST_F(JsonToolTest, DeepTextIsRefusedNamingTheSource) {
  // The deep array sits inside an otherwise readable Bag, so nothing but its depth can be the
  // reason for refusal.
  const std::string deep = R"({"ClassName":"Demo.Bag","nums":)" + qv_test::DeepArray() + R"(,"mode":1})";
  const auto dir = std::filesystem::path(testing::TempDir()) / "qv_json_tool_deep";
  std::filesystem::create_directories(dir);
  const auto file = dir / "deep.json";
  QvJsonTool::SaveJson(deep, file);
  // Runs read and requires a parse_error whose message has names right before the depth text. The
  // failure after read() is reached only if nothing was thrown.
  const auto expectRefused = [](const char* what, const auto& read, const std::string& names) {
    try {
      read();
      ADD_FAILURE() << what << ": no error";
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find(names + ": JSON nested deeper than 512 levels"), std::string::npos)
          << what << ": " << e.what();
    }
  };
  expectRefused(
      "ToObject", [&] { QvJsonTool::ToObject(QvJsonTool::Text(deep)); }, "JSON text");
  expectRefused(
      "ReadJson", [&] { QvJsonTool::ReadJson(deep); }, "JSON text");
  expectRefused(
      "ToObjectByPath", [&] { QvJsonTool::ToObjectByPath<Demo::Bag>(deep); }, "JSON text");
  // Reading from a file must name its path; the three calls above have only text and say JSON
  // text.
  expectRefused(
      "ToObjectByPathIO", [&] { QvJsonTool::ToObjectByPathIO<Demo::Bag>(file); }, file.string());
  std::filesystem::remove_all(dir);
}

}  // namespace
