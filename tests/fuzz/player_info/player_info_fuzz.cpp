// Player files (cards) and the typed reader the data tables use, over any text.
#include <string>

#include "data/json_parse.h"
#include "data/player_info_def.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Depth-bounded, so the harness's own walk never is what overflows the stack.
void ReadMembers(const JsonParse& p, const JsonNode& node, int depth) {
  if (!node.is_object() || depth > 32) return;
  for (const auto& [key, value] : node.items()) {
    (void)p.GetStringValue(key);
    (void)p.GetBoolValue(key);
    (void)p.GetIntValue(key);
    (void)p.GetLongValue(key);
    (void)p.GetDoubleValue(key);
    if (std::unique_ptr<JsonParse> inner = p.GetJsonParseValue(key); inner && inner->GetValue())
      ReadMembers(*inner, *inner->GetValue(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(qvfuzz::AsText(data, size));
  // The table is process-wide: each input starts from an empty one.
  PalyerInfoDefine::dic_playerInfos.clear();
  try {
    PalyerInfoDefine::Parse(text);
    for (const auto& [position, card] : PalyerInfoDefine::dic_playerInfos) {
      CARD_ATTR attr = PalyerInfoDefine::getFiveInfo(position);
      qvfuzz::Check(attr.CARD_ATTR_TOUQIU == card.FiveInfo.CARD_ATTR_TOUQIU, "a stored card reads back");
    }
  } catch (const JsonDataError&) {
  } catch (const nlohmann::json::parse_error&) {  // malformed text: the documented outcome
  }
  JsonNode node = JsonNode::parse(text, nullptr, false);
  if (node.is_discarded()) return 0;
  try {
    JsonParse p(node);
    (void)KindOf(node);
    (void)p.Tostring();
    ReadMembers(p, node, 0);
  } catch (const JsonDataError&) {
  }
  PalyerInfoDefine::dic_playerInfos.clear();
  return 0;
}
