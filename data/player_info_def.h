// Player cards: CARD_ATTR (the 23 attributes of a card), PlayerInfoDef (one card) and PalyerInfoDefine
// (the cards of a player file, by position in the file).
//
// A player file is a JSON array of cards (a top-level object is read member by member):
//   {"ID":1001,"Level":3,"JieLevel":1,"PosID":2,"QiuYiID":7,"DingSort":3,"Skills":[101,102],
//    "FiveInfo":{"TOUQIU":60,"YUANSHE":55, ...}}
// Missing integer keys give 0. "Skills" (an array of at most 10 integers) and "FiveInfo" (an object) must
// be present; otherwise JsonDataError names the card and the fault, and the cards before it stay stored.
// Main thread only (the table is a plain global).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "data/json_parse.h"

struct CARD_ATTR {
  uint32_t CARD_ATTR_TOUQIU = 0;
  uint32_t CARD_ATTR_YUANSHE = 0;
  uint32_t CARD_ATTR_CHOUSHE = 0;
  uint32_t CARD_ATTR_HUXIANQIU = 0;
  uint32_t CARD_ATTR_DIANQIU = 0;
  uint32_t CARD_ATTR_JIASU = 0;
  uint32_t CARD_ATTR_LINGHUO = 0;
  uint32_t CARD_ATTR_FANYING = 0;
  uint32_t CARD_ATTR_BAITUO = 0;
  uint32_t CARD_ATTR_PANDAI = 0;
  uint32_t CARD_ATTR_KOGNQIU = 0;
  uint32_t CARD_ATTR_CHANGCHUAN = 0;
  uint32_t CARD_ATTR_DUANCHUAN = 0;
  uint32_t CARD_ATTR_QIANGZHUANG = 0;
  uint32_t CARD_ATTR_TANTIAO = 0;
  uint32_t CARD_ATTR_QIANGDUAN = 0;
  uint32_t CARD_ATTR_BAOFALI = 0;
  uint32_t CARD_ATTR_DINGREN = 0;
  uint32_t CARD_ATTR_FANGSHOUZHANWEI = 0;
  uint32_t CARD_ATTR_GK_FANYING = 0;
  uint32_t CARD_ATTR_PUJIU = 0;
  uint32_t CARD_ATTR_DAJIAOKAIQIU = 0;
  uint32_t CARD_ATTR_GK_SHOUKONGQIU = 0;
};

class PlayerInfoDef {
 public:
  static constexpr std::size_t kSkillCount = 10;

  // Fills the record from one card object.
  void Parse(const JsonNode& node);

  int CardID = 0;
  CARD_ATTR FiveInfo;
  int Level = 0;
  int JieLevel = 0;
  int PosID = 0;
  int QiuYiID = 0;
  int DintSort = 0;  // read from "DingSort"
  std::array<int, kSkillCount> Skills{};
};

class PalyerInfoDefine {
 public:
  // Stores card i of the file under i, replacing a record already there; higher positions of an earlier
  // file stay. Malformed JSON stores nothing.
  static void Parse(const std::string& text);
  // A copy of the attributes at `position`; throws std::out_of_range when there is no record.
  static CARD_ATTR getFiveInfo(int position);

  static inline std::map<int, PlayerInfoDef> dic_playerInfos;
  static inline JsonParse parse;  // not used by the loader
};
