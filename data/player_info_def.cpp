/*
 * Turns the JSON text of a player file into records in one static map, from which attributes are
 * then looked up by position. Control runs from the file parser to the card parser for each
 * element, and from there to ReadAttributes for the nested attribute object. A fault in a card is
 * thrown as JsonDataError and gains the card's position on the way out. Parse has to run before
 * getFiveInfo can find anything.
 */
#include "data/player_info_def.h"

#include <stdexcept>
#include <utility>

#include "engine/io/json_limits.h"

namespace {

// Each JSON key is paired with a pointer to the member it fills, so one loop serves all
// attributes. A new attribute needs a row here as well as a member, or it stays 0.
void ReadAttributes(const JsonNode& node, CARD_ATTR& out) {
  static const std::pair<const char*, uint32_t CARD_ATTR::*> keys[] = {
      {"TOUQIU", &CARD_ATTR::CARD_ATTR_TOUQIU},
      {"YUANSHE", &CARD_ATTR::CARD_ATTR_YUANSHE},
      {"CHOUSHE", &CARD_ATTR::CARD_ATTR_CHOUSHE},
      {"HUXIANQIU", &CARD_ATTR::CARD_ATTR_HUXIANQIU},
      {"DIANQIU", &CARD_ATTR::CARD_ATTR_DIANQIU},
      {"JIASU", &CARD_ATTR::CARD_ATTR_JIASU},
      {"LINGHUO", &CARD_ATTR::CARD_ATTR_LINGHUO},
      {"FANYING", &CARD_ATTR::CARD_ATTR_FANYING},
      {"BAITUO", &CARD_ATTR::CARD_ATTR_BAITUO},
      {"PANDAI", &CARD_ATTR::CARD_ATTR_PANDAI},
      {"KOGNQIU", &CARD_ATTR::CARD_ATTR_KOGNQIU},
      {"CHANGCHUAN", &CARD_ATTR::CARD_ATTR_CHANGCHUAN},
      {"DUANCHUAN", &CARD_ATTR::CARD_ATTR_DUANCHUAN},
      {"QIANGZHUANG", &CARD_ATTR::CARD_ATTR_QIANGZHUANG},
      {"TANTIAO", &CARD_ATTR::CARD_ATTR_TANTIAO},
      {"QIANGDUAN", &CARD_ATTR::CARD_ATTR_QIANGDUAN},
      {"BAOFALI", &CARD_ATTR::CARD_ATTR_BAOFALI},
      {"DINGREN", &CARD_ATTR::CARD_ATTR_DINGREN},
      {"FANGSHOUZHANWEI", &CARD_ATTR::CARD_ATTR_FANGSHOUZHANWEI},
      {"GK_FANYING", &CARD_ATTR::CARD_ATTR_GK_FANYING},
      {"PUJIU", &CARD_ATTR::CARD_ATTR_PUJIU},
      {"DAJIAOKAIQIU", &CARD_ATTR::CARD_ATTR_DAJIAOKAIQIU},
      {"GK_SHOUKONGQIU", &CARD_ATTR::CARD_ATTR_GK_SHOUKONGQIU},
  };
  const JsonReader five(&node);
  for (const auto& [key, field] : keys) out.*field = static_cast<uint32_t>(five.GetIntValue(key));
}

}  // namespace

void PlayerInfoDef::Parse(const JsonNode& node) {
  const JsonReader card(&node);
  // The ID is read first because the error messages below name the card by it.
  CardID = card.GetIntValue("ID");
  Level = card.GetIntValue("Level");
  JieLevel = card.GetIntValue("JieLevel");
  PosID = card.GetIntValue("PosID");
  QiuYiID = card.GetIntValue("QiuYiID");
  DintSort = card.GetIntValue("DingSort");

  const JsonNode& skills = card.GetJsonData("Skills");
  if (!skills.is_array()) throw JsonDataError("card " + std::to_string(CardID) + ": \"Skills\" is not an array");
  // Checked before the loop since Skills is a fixed array: 10 entries pass, 11 throw. With
  // [101,102] slots 0 and 1 are written and the others keep the 0 of a new record.
  if (skills.size() > kSkillCount) {
    throw JsonDataError("card " + std::to_string(CardID) + ": \"Skills\" has " + std::to_string(skills.size()) +
                        " entries, at most " + std::to_string(kSkillCount) + " are allowed");
  }
  for (std::size_t k = 0; k < skills.size(); ++k) {
    // An integer too large for 32 bits or a fraction is refused here, so the get<int> below never
    // has to narrow.
    if (KindOf(skills[k]) != JsonKind::Int32) {
      throw JsonDataError("card " + std::to_string(CardID) + ": skill " + std::to_string(k) + " is not an integer");
    }
    Skills[k] = skills[k].get<int>();
  }

  const JsonNode* five = card.GetObjectValue("FiveInfo");
  if (five == nullptr) {
    throw JsonDataError("card " + std::to_string(CardID) + ": \"FiveInfo\" is missing or not an object");
  }
  ReadAttributes(*five, FiveInfo);
}

void PalyerInfoDefine::Parse(const std::string& text) {
  const JsonNode root = engine::ParseJsonLimitedOrThrow(text, "player file");
  // For an object the loop below visits the member values and ignores their names. A text whose
  // root is neither form stops here, before the map is touched.
  if (!root.is_array() && !root.is_object()) {
    throw JsonDataError(std::string("player file: expected an array of cards, found a ") + root.type_name());
  }
  int position = 0;
  for (const JsonNode& element : root) {
    // Filled outside the map and stored after Parse has succeeded, so a half-read card never gets
    // in. A bad third card is reported as "player file, card at position 2: card 1001: ...".
    PlayerInfoDef record;
    try {
      record.Parse(element);
    } catch (const JsonDataError& e) {
      throw JsonDataError("player file, card at position " + std::to_string(position) + ": " + e.what());
    }
    dic_playerInfos[position] = record;
    ++position;
  }
}

CARD_ATTR PalyerInfoDefine::getFiveInfo(int position) {
  // find instead of operator[], which would insert an empty card for an unknown position.
  const auto found = dic_playerInfos.find(position);
  if (found == dic_playerInfos.end()) {
    throw std::out_of_range("no player card at position " + std::to_string(position));
  }
  return found->second.FiveInfo;
}
