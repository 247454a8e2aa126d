// The protocol-data library set "tdr": fixed-layout binary records for the scripts' network messages.
//
//   local tdr = require("tdr")          -- also the global `tdr` once opened
//   local bytes = tdr.pack("<fmt>", v1, v2, ...)
//   local v1, v2, ..., nextPos = tdr.unpack("<fmt>", bytes [, pos = 1])
//
// Format letters, all little-endian: b/B signed/unsigned 8-bit, h/H 16-bit, i/I 32-bit, q signed 64-bit
// (exact up to 2^53), f float, d double, s text with an unsigned 16-bit byte count. Spaces are ignored.
// A value out of a letter's range, an unknown letter or data too short raise a script error naming the
// letter and position. Main thread only.
#pragma once

namespace engine {
class LuaState;
}

// Opens the set in `lua` (package.loaded["tdr"] and the global `tdr`); opening again does nothing.
void OpenTdrLibs(engine::LuaState& lua);
