/*
 * Loads tuning values from JSON text into the static fields of FGameDef. A lookup table, built
 * once, maps each key of the file to the address of its field and to the way its text is read.
 * Parse walks the items under "data", finds each name in that table, converts the text strictly
 * and writes through the pointer. Writes happen item by item with no rollback, so an exception
 * midway leaves a mix of new and previous values.
 */
#include "data/fgame_def.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "engine/io/json_limits.h"

namespace {

// Destination of one key: exactly one of the two pointers is set in the table's rows, and Parse
// picks the conversion from which one it is.
struct Slot {
  float* real = nullptr;
  int* whole = nullptr;
  bool integerText = false;  // a float field whose text is an integer
};

// Built by the lambda on the first call and shared afterwards. The keys are views of string
// literals, which live as long as the program, so the map needs no copies of them.
const std::unordered_map<std::string_view, Slot>& Slots() {
  static const std::unordered_map<std::string_view, Slot> slots = [] {
    struct Row {
      const char* key;
      float* real;
      int* whole = nullptr;
      bool integerText = false;
    };
    // The fields are static members, so & gives a plain float* or int* and no FGameDef object is
    // needed. Members a row leaves out keep their defaults; a new integer field must pass nullptr
    // for real and its address for whole, as SpaceTimeS does.
    const Row rows[] = {
        {"friendDis", &FGameDef::friendDis},
        {"fbDis", &FGameDef::fbDis},
        {"rivalDis", &FGameDef::rivalDis},
        {"defendDis", &FGameDef::defendDis},
        {"ballDiss", &FGameDef::ballDiss},
        {"doorDiss", &FGameDef::doorDiss},
        {"passDis", &FGameDef::passDis},
        {"stealDis", &FGameDef::stealDis},
        {"catchDis", &FGameDef::catchDis},
        {"mantomanDis", &FGameDef::mantomanDis},
        {"mantoballDis", &FGameDef::mantoballDis},
        {"bDoorDiss", &FGameDef::bDoorDiss, nullptr, true},
        {"Yballdiss", &FGameDef::Yballdiss},
        {"DianchangeSpeed", &FGameDef::DianchangeSpeed},
        {"DefendrunDiss", &FGameDef::DefendrunDiss},
        {"Byballdiss", &FGameDef::Byballdiss},
        {"Myballdiss", &FGameDef::Myballdiss},
        {"Fyballdiss", &FGameDef::Fyballdiss},
        {"Qianchang", &FGameDef::Qianchang},
        {"LimitbDoor", &FGameDef::LimitbDoor},
        {"Dmovediss", &FGameDef::Dmovediss},
        {"DissIgnore52", &FGameDef::DissIgnore52},
        {"ShoulongF", &FGameDef::ShoulongF},
        {"ShoulongC", &FGameDef::ShoulongC},
        {"ShoulongB", &FGameDef::ShoulongB},
        {"aFriend", &FGameDef::aFriend},
        {"aRival", &FGameDef::aRival},
        {"aDefend", &FGameDef::aDefend},
        {"aDoor", &FGameDef::aDoor},
        {"bDoor", &FGameDef::bDoor},
        {"cDoor", &FGameDef::cDoor},
        {"aBall", &FGameDef::aBall},
        {"bBall", &FGameDef::bBall},
        {"aBorder", &FGameDef::aBorder},
        {"aSuitable", &FGameDef::aSuitable},
        {"aMantoman", &FGameDef::aMantoman},
        {"aMantoball", &FGameDef::aMantoball},
        {"aYuewei", &FGameDef::aYuewei},
        {"dribblingSpeed", &FGameDef::dribblingSpeed},
        {"playerSpeed", &FGameDef::playerSpeed},
        {"passSpeed", &FGameDef::passSpeed},
        {"shootSpeed", &FGameDef::shootSpeed},
        {"passAddSpeed", &FGameDef::passASpeed},
        {"shootAddSpeed", &FGameDef::shootASpeed},
        {"GKspeed", &FGameDef::GKspeed},
        {"outSpeed", &FGameDef::outSpeed},
        {"pushSpeed", &FGameDef::pushSpeed},
        {"cornerSpeed", &FGameDef::cornerSpeed},
        {"inGKSpeed", &FGameDef::inGKSpeed},
        {"GKrenyifSpeed", &FGameDef::GKrenyifSpeed},
        {"ZhuSpeed", &FGameDef::ZhuSpeed},
        {"ZhuAdd", &FGameDef::ZhuAdd},
        {"Pshoot", &FGameDef::Pshoot},
        {"Pcrosssteal", &FGameDef::Pcrosssteal},
        {"Pcarrying", &FGameDef::Pcarrying},
        {"Ppass", &FGameDef::Ppass},
        {"Pcross", &FGameDef::Pcross},
        {"Ppasssteal", &FGameDef::Ppasssteal},
        {"midShoot", &FGameDef::PmidShoot},
        {"PgetShoot", &FGameDef::PgetShoot},
        {"PminheadShoot", &FGameDef::PminheadShoot},
        {"PminVolley", &FGameDef::PminVolley},
        {"PbigTOShoot", &FGameDef::PbigTOShoot},
        {"PbigTOPass", &FGameDef::PbigTOPass},
        {"PbigTOCarry", &FGameDef::PbigTOCarry},
        {"PbigTOCross", &FGameDef::PbigTOCross},
        {"PbigVolley", &FGameDef::PbigVolley},
        {"PbigBanana", &FGameDef::PbigBanana},
        {"PfrontShoot", &FGameDef::PfrontShoot},
        {"PfrontPass", &FGameDef::PfrontPass},
        {"PfrontCarry", &FGameDef::PfrontCarry},
        {"PfrontCross", &FGameDef::PfrontCross},
        {"PbackPass", &FGameDef::PbackPass},
        {"PbackCarry", &FGameDef::PbackCarry},
        {"PbackCross", &FGameDef::PbackCross},
        {"Pshootinleast", &FGameDef::Pshootinleast},
        {"Pshootinmost", &FGameDef::Pshootinmost},
        {"Pshootbiaozhun", &FGameDef::Pshootbiaozhun},
        {"Pshootxishu", &FGameDef::Pshootxishu},
        {"Pcarryduan", &FGameDef::Pcarryduan},
        {"Pcarryduanleast", &FGameDef::Pcarryduanleast},
        {"Pcarryduanmost", &FGameDef::Pcarryduanmost},
        {"Pcarryduanxishu", &FGameDef::Pcarryduanxishu},
        {"Pcrossduan", &FGameDef::Pcrossduan},
        {"Pcrossduanleast", &FGameDef::Pcrossduanleast},
        {"Pcrossduanmost", &FGameDef::Pcrossduanmost},
        {"Pcrossduanxishu", &FGameDef::Pcrossduanxishu},
        {"PshortPass", &FGameDef::PshortPass},
        {"PshortPassleast", &FGameDef::PshortPassleast},
        {"PshortPassmost", &FGameDef::PshortPassmost},
        {"PshortPassxishu", &FGameDef::PshortPassxishu},
        {"Plongpass", &FGameDef::Plongpass},
        {"Plongpassleast", &FGameDef::Plongpassleast},
        {"Plongpassmost", &FGameDef::Plongpassmost},
        {"Plongpassmostxishu", &FGameDef::Plongpassmostxishu},
        {"PGKpass", &FGameDef::PGKpass},
        {"PGKpassleast", &FGameDef::PGKpassleast},
        {"PGKpassmost", &FGameDef::PGKpassmost},
        {"PGKpassxishu", &FGameDef::PGKpassxishu},
        {"crossMultiple", &FGameDef::crossMultiple},
        {"SpaceTime", &FGameDef::SpaceTime},
        {"SpaceTimeS", nullptr, &FGameDef::SpaceTimeS},
        {"WuMostSpeed", &FGameDef::WuMostSpeed},
        {"WuMinSpeed", &FGameDef::WuMinSpeed},
        {"WuSpeedfenmu", &FGameDef::WuSpeedfenmu},
        {"WuSpeedcifang", &FGameDef::WuSpeedcifang},
    };
    std::unordered_map<std::string_view, Slot> m;
    // emplace keeps an entry that exists, so if a key were listed twice the first row would win.
    for (const Row& r : rows) m.emplace(r.key, Slot{r.real, r.whole, r.integerText});
    return m;
  }();
  return slots;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  // from_chars rejects a leading plus, so one is dropped: "+5" becomes "5". A second sign keeps
  // the plus in place, so "+-5" still fails instead of passing as -5.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  return s;
}

// Quotes the text as it stood in the file, before trimming, so the message can be matched to the
// item.
[[noreturn]] void Bad(const std::string& name, const std::string& text, const char* need) {
  throw NumberFormatError("tuning value \"" + name + "\": \"" + text + "\" is not " + need);
}

// Converts the whole trimmed text or throws; from_chars ignores the locale, so the decimal
// separator is a point everywhere.
template <class T>
T ParseNumber(const std::string& name, const std::string& text, const char* need) {
  const std::string_view s = Trim(text);
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it can't use and still reports success, so the end
  // check is what refuses "4.2" for an int or "3m" for a float. A value out of T's range arrives
  // through ec.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) Bad(name, text, need);
  return value;
}

}  // namespace

void FGameDefine::Parse(const std::string& text) {
  parse.SetValue(engine::ParseJsonLimitedOrThrow(text, "tuning file"));
  // Must be a copy: GetJsonData returns a reference into the value held by parse, and SetValue in
  // the loop replaces that value.
  const JsonNode items = parse.GetJsonData("data");
  // An object passes as well as an array; the loop then visits its member values and ignores their
  // keys.
  if (!items.is_array() && !items.is_object()) throw JsonDataError("tuning file: \"data\" is not a list of items");
  for (const JsonNode& item : items) {
    parse.SetValue(item);
    // A missing or non-text Name reads as "0", which is no key of the table, so the item is
    // skipped. An item that is not an object throws JsonDataError here.
    const std::string name = parse.GetStringValue("Name");
    const auto found = Slots().find(name);
    if (found == Slots().end()) continue;
    const Slot& slot = found->second;
    // Read only for known names, so a bad Val under an unknown name does no harm. A missing or
    // non-text Val reads as "0" and sets the field to 0.
    const std::string val = parse.GetStringValue("Val");
    // ParseNumber throws before the assignment, so a bad text leaves its field unchanged. For
    // bDoorDiss "7" is read as int 7 and stored as 7.0f, while "7.5" throws; for playerSpeed "4.2"
    // is stored as a float. When a name occurs twice, the later item wins.
    if (slot.whole != nullptr) {
      *slot.whole = ParseNumber<int>(name, val, "an integer");
    } else if (slot.integerText) {
      *slot.real = static_cast<float>(ParseNumber<int>(name, val, "an integer"));
    } else {
      *slot.real = ParseNumber<float>(name, val, "a decimal number");
    }
  }
}
