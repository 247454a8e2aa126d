// The reflective JSON text form read from data files: any text to a value, and into a registered
// object graph. What reads cleanly writes back as JSON that parses again.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/qv_json_tool.h"
#include "engine/core/reflect.h"
#include "engine/math/vector.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzzdata {

enum class Mode { Slow, Fast };

struct Item {
  int a = 0;
  std::string s;
  float f = 0;
  bool b = false;
};

// Together the fields cover scalars, an enum, a nested struct, lists of scalars and of structs,
// and dictionaries keyed by string and by int, so one input can reach many conversions. The
// initialisers give a defined value to whatever the JSON leaves out.
struct Bag {
  std::vector<int> nums;
  engine::Dictionary<std::string, int> d;
  engine::Dictionary<int, Item> byId;
  Mode mode = Mode::Slow;
  std::vector<Item> items;
  Item inner;
  double dbl = 0;
  uint8_t byte = 0;
  engine::Vector3 pos;
  std::vector<engine::Vector3> path;
};

}  // namespace fuzzdata

namespace {

// Called from the initializer, so the three types are registered once, before the first input is
// converted.
void RegisterTypes() {
  using namespace fuzzdata;
  engine::Reflect<Mode>("Fuzz.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
  engine::Reflect<Item>("Fuzz.Item")
      .Field("a", &Item::a)
      .Field("s", &Item::s)
      .Field("f", &Item::f)
      .Field("b", &Item::b);
  engine::Reflect<Bag>("Fuzz.Bag")
      .Field("nums", &Bag::nums)
      .Field("d", &Bag::d)
      .Field("byId", &Bag::byId)
      .Field("mode", &Bag::mode)
      .Field("items", &Bag::items)
      .Field("inner", &Bag::inner)
      .Field("dbl", &Bag::dbl)
      .Field("byte", &Bag::byte)
      .Field("pos", &Bag::pos)
      .Field("path", &Bag::path);
}

// An empty result from ToJson is accepted. When there is text, accept() tests its syntax alone:
// nothing here compares the written values with those that were read.
void WritesBackAsJson(const engine::Value& v) {
  std::optional<std::string> text = QvJsonTool::ToJson(v);
  if (text) qvfuzz::Check(nlohmann::ordered_json::accept(*text), "written text is JSON");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  RegisterTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QvJsonTool::Text text = qvfuzz::AsText(data, size);
  try {
    WritesBackAsJson(QvJsonTool::ToObject(text));
  } catch (const JsonDataError&) {
  } catch (const nlohmann::json::parse_error&) {  // malformed text: the documented outcome
  }
  // A separate try block, so text that ToObject refuses with one of the caught exceptions still
  // goes through the typed path.
  try {
    std::optional<JsonNode> node = QvJsonTool::ReadJson(text);
    if (!node) return 0;
    // A new Bag for each input, so no field carries over from the previous one.
    fuzzdata::Bag bag;
    QvJsonTool::JsonToObject(bag, *node);
    WritesBackAsJson(engine::ValueTraits<fuzzdata::Bag>::Get(bag));
    std::vector<fuzzdata::Item> items;
    // The same node is read again as a list, whatever its shape. This step is skipped when
    // JsonToObject throws, because both share one try block.
    QvJsonTool::JsonToList(items, &*node);
  } catch (const JsonDataError&) {
  } catch (const nlohmann::json::parse_error&) {  // malformed text: the documented outcome
  }
  return 0;
}
