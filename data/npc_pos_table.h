// The NPC placement table: each NPC's portrait position and scale in the four screen layouts, as the
// text file that NpcTool writes and reads.
//
//   Name,CityScale,CityX,CityY,...,ZongTangScale,ZongTangX,ZongTangY,Desc
//   Lihua,8500,1012,996,10000,1000,1000,...,10000,1000,1000,
//
// Per slot three integers: scale x 10000, x + 1000, y + 1000, each rounded down, each followed by ",";
// the line ends with one space (the empty Desc column). Lines end with "\n"; a reader also takes
// "\r\n" and a byte-order mark.
//
// Rounding is done on the float as it reads in decimal (its shortest form: 0.85f is "0.85"), so
// 0.85 gives 8500, not the 8499 that the binary product may floor to. Stateless; any thread.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

struct NpcPlacement {
  float x = 0, y = 0, scale = 1;  // the portrait's local position x, y and local x scale
  bool operator==(const NpcPlacement&) const = default;
};

// The layout slots, in the order every record keeps them (the column groups City, ShangCi, NeiTang,
// ZongTang).
constexpr int CITY_INDEX = 0;
constexpr int ZENGLI_1_INDEX = 1;
constexpr int NEITANG_INDEX = 2;
constexpr int ZENGLI_2_INDEX = 3;
constexpr int kNpcSlots = 4;

using NpcPlacements = std::array<NpcPlacement, kNpcSlots>;
// In insertion order, which is the order the table is written in.
using NpcPosDic = engine::Dictionary<std::string, NpcPlacements>;

namespace npc_table {

inline constexpr std::string_view kHeader =
    "Name,CityScale,CityX,CityY,ShangCiScale,ShangCiX,ShangCiY,NeiTangScale,NeiTangX,NeiTangY,ZongTangScale,"
    "ZongTangX,ZongTangY,Desc";

// floor(v x 10^decimals) of v's shortest decimal form; none for a value that is not finite or whose
// result does not fit comfortably in 64 bits.
std::optional<int64_t> FloorScaled(float v, int decimals);

// One NPC's line without its line end; none when a value cannot be written (see FloorScaled).
std::optional<std::string> FormatRow(const std::string& name, const NpcPlacements& p);
// The whole file: the header line and one line per NPC; none when a value cannot be written.
std::optional<std::string> Format(const NpcPosDic& dic);

// Adds the rows of `text` (line 1, the header, skipped) to `dic`. Stops at the first bad row (a field
// that is not a number, fewer than 13 fields, a name `dic` holds already) and returns false; rows
// before it stay.
bool Parse(std::string_view text, NpcPosDic& dic);

}  // namespace npc_table
