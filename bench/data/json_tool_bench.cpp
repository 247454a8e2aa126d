// The reflective text form against hand-written nlohmann-json code for the same 10,000 player cards.
// Compare each QvJsonTool benchmark with its Direct twin for the cost of reflection.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/qv_json_tool.h"

namespace {

// Position matters: kAttrNames[k] is the key for Attrs::v[k] in the reflected type, in
// DirectDocument and in BM_Direct_Parse alike.
constexpr const char* kAttrNames[] = {
    "TOUQIU",  "YUANSHE", "CHOUSHE",         "HUXIANQIU",  "DIANQIU",   "JIASU",        "LINGHUO",       "FANYING",
    "BAITUO",  "PANDAI",  "KOGNQIU",         "CHANGCHUAN", "DUANCHUAN", "QIANGZHUANG",  "TANTIAO",       "QIANGDUAN",
    "BAOFALI", "DINGREN", "FANGSHOUZHANWEI", "GK_FANYING", "PUJIU",     "DAJIAOKAIQIU", "GK_SHOUKONGQIU"};
// Must equal the number of entries in kAttrNames, since it bounds every loop and the template
// recursion that index that array.
constexpr int kAttrCount = 23;

struct Attrs {
  int v[kAttrCount] = {};
};

struct Card {
  int CardID = 0, Level = 0, JieLevel = 0, PosID = 0, QiuYiID = 0, DintSort = 0;
  std::string Name;
  float Speed = 0;
  std::vector<int> Skills;
  Attrs FiveInfo;
};

// Registers v[I] under its name and then recurses at compile time, from I = 0 to I = 22. The index
// is a template parameter so that the lambdas can use it without capturing anything. The if
// constexpr ends the recursion: with a plain if, AttrField<23> would still be instantiated and
// index past both arrays.
template <int I>
void AttrField(engine::TypeBuilder<Attrs>& b) {
  b.Property(
      kAttrNames[I], [](const Attrs& a) { return a.v[I]; }, [](Attrs& a, int x) { a.v[I] = x; });
  if constexpr (I + 1 < kAttrCount) AttrField<I + 1>(b);
}

void Register() {
  // The static initializer runs once per process, so both reflective benchmarks can call Register,
  // however often they are re-run, without registering the types twice.
  static const bool done = [] {
    auto attrs = engine::Reflect<Attrs>("Bench.Attrs");
    AttrField<0>(attrs);
    engine::Reflect<Card>("Bench.Card")
        .Field("CardID", &Card::CardID)
        .Field("Level", &Card::Level)
        .Field("JieLevel", &Card::JieLevel)
        .Field("PosID", &Card::PosID)
        .Field("QiuYiID", &Card::QiuYiID)
        .Field("DintSort", &Card::DintSort)
        .Field("Name", &Card::Name)
        .Field("Speed", &Card::Speed)
        .Field("Skills", &Card::Skills)
        .Field("FiveInfo", &Card::FiveInfo);
    return true;
  }();
  (void)done;
}

// Every value derives from the card's index, so each call returns identical cards and all four
// benchmarks work on equal data.
std::vector<Card> MakeCards() {
  std::vector<Card> cards(10000);
  for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
    Card& c = cards[i];
    c.CardID = 100000 + i;
    c.Level = i % 60;
    c.JieLevel = i % 5;
    c.PosID = i % 11;
    c.QiuYiID = i % 7;
    c.DintSort = i % 3;
    c.Name = "player" + std::to_string(i);
    c.Speed = 3.5f + static_cast<float>(i % 10) * 0.25f;
    // The product is taken before the remainder, so ids stay within 1000 to 1096: for i = 50 and k
    // = 3, 150 % 97 = 53 gives 1053.
    for (int k = 0; k < 10; ++k) c.Skills.push_back(1000 + k * i % 97);
    for (int k = 0; k < kAttrCount; ++k) c.FiveInfo.v[k] = (i * 31 + k * 7) % 100;
  }
  return cards;
}

// Builds the whole document as a tree. The ClassName members repeat the type names given in
// Register, so a renamed type has to change in both places.
JsonNode DirectDocument(const std::vector<Card>& cards) {
  // Starting from an explicit array makes an empty card list dump as [] instead of null.
  JsonNode doc = JsonNode::array();
  for (const Card& c : cards) {
    JsonNode attrs = {{"ClassName", "Bench.Attrs"}};
    for (int k = 0; k < kAttrCount; ++k) attrs[kAttrNames[k]] = c.FiveInfo.v[k];
    doc.push_back({{"ClassName", "Bench.Card"},
                   {"CardID", c.CardID},
                   {"Level", c.Level},
                   {"JieLevel", c.JieLevel},
                   {"PosID", c.PosID},
                   {"QiuYiID", c.QiuYiID},
                   {"DintSort", c.DintSort},
                   {"Name", c.Name},
                   {"Speed", c.Speed},
                   {"Skills", c.Skills},
                   {"FiveInfo", std::move(attrs)}});
  }
  return doc;
}

void BM_QvJsonTool_ToJson(benchmark::State& state) {
  Register();
  const auto cards = MakeCards();
  for (auto _ : state) benchmark::DoNotOptimize(QvJsonTool::ToJson(cards));
}
BENCHMARK(BM_QvJsonTool_ToJson)->Unit(benchmark::kMillisecond);

void BM_Direct_Write(benchmark::State& state) {
  const auto cards = MakeCards();
  // Building the tree and dumping it to text are both inside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(DirectDocument(cards).dump());
}
BENCHMARK(BM_Direct_Write)->Unit(benchmark::kMillisecond);

void BM_QvJsonTool_ToObject(benchmark::State& state) {
  Register();
  // The text is made once, ahead of the loop, so only reading it back is timed.
  const std::string text = *QvJsonTool::ToJson(MakeCards());
  for (auto _ : state) {
    auto cards = QvJsonTool::ToObjectByPath<std::vector<Card>>(text);
    benchmark::DoNotOptimize(cards);
  }
}
BENCHMARK(BM_QvJsonTool_ToObject)->Unit(benchmark::kMillisecond);

void BM_Direct_Parse(benchmark::State& state) {
  const std::string text = DirectDocument(MakeCards()).dump();
  for (auto _ : state) {
    // Parses into a tree first, then copies each member out by name. The tree is const, and a
    // const look-up requires the key to exist, so DirectDocument has to write every key read
    // below.
    const JsonNode doc = JsonNode::parse(text);
    std::vector<Card> cards;
    cards.reserve(doc.size());
    for (const JsonNode& n : doc) {
      Card& c = cards.emplace_back();
      c.CardID = n["CardID"].get<int>();
      c.Level = n["Level"].get<int>();
      c.JieLevel = n["JieLevel"].get<int>();
      c.PosID = n["PosID"].get<int>();
      c.QiuYiID = n["QiuYiID"].get<int>();
      c.DintSort = n["DintSort"].get<int>();
      c.Name = n["Name"].get<std::string>();
      c.Speed = n["Speed"].get<float>();
      c.Skills = n["Skills"].get<std::vector<int>>();
      const JsonNode& a = n["FiveInfo"];
      for (int k = 0; k < kAttrCount; ++k) c.FiveInfo.v[k] = a[kAttrNames[k]].get<int>();
    }
    benchmark::DoNotOptimize(cards);
  }
}
BENCHMARK(BM_Direct_Parse)->Unit(benchmark::kMillisecond);

}  // namespace
