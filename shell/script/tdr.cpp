/*
 * Packs Lua values into little-endian byte strings and reads them back, driven by a format string
 * that both directions walk letter by letter. Arguments are checked before use, and a failed check
 * throws a C++ exception. Guarded wraps both entry points and turns that exception into a Lua
 * error. OpenTdrLibs publishes the finished table in package.loaded and as a global.
 */
#include "shell/script/tdr.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/lua/lua_state.h"

namespace {

// Errors are thrown and raised once no C++ object is left in the frame.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Adapts F to a plain lua_CFunction, so that no C++ exception crosses into the Lua runtime.
template <int (*F)(lua_State*)>
int Guarded(lua_State* L) {
  // Declared outside the inner block, which destroys the error string before lua_error runs.
  // lua_error never returns and may leave by longjmp, which would skip that destructor.
  int results = 0;
  {
    std::string error;
    try {
      results = F(L);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error.empty()) return results;
    lua_pushlstring(L, error.data(), error.size());
  }
  return lua_error(L);
}

// Tests the exact type because lua_tolstring would accept a number and convert it in place on the
// stack.
const char* CheckString(lua_State* L, int arg, size_t* len, const char* op) {
  if (lua_type(L, arg) != LUA_TSTRING) Fail(std::string(op) + ": argument " + std::to_string(arg) + " is not a string");
  return lua_tolstring(L, arg, len);
}

std::string Num(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", d);
  return buf;
}

// Numeric strings such as "12" are refused too, although lua_tonumber would convert them.
double CheckNumber(lua_State* L, int arg, char letter) {
  if (lua_type(L, arg) != LUA_TNUMBER)
    Fail(std::string("tdr.pack: argument ") + std::to_string(arg) + " for '" + letter + "' is not a number");
  return lua_tonumber(L, arg);
}

// Width in bytes of a fixed-size letter. Zero means there is none, which covers unknown letters
// and also 's', so callers handle 's' before asking.
int SizeOf(char letter) {
  switch (letter) {
    case 'b':
    case 'B': return 1;
    case 'h':
    case 'H': return 2;
    case 'i':
    case 'I':
    case 'f': return 4;
    case 'q':
    case 'd': return 8;
    default: return 0;
  }
}

// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 gives the bytes 34 12.
void PutLe(std::string& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Inverse of PutLe. The bytes above n stay zero, so a negative value still lacks its sign until
// PushNumber narrows it.
uint64_t GetLe(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// The integer at `arg` for `letter`, range-checked.
int64_t CheckInteger(lua_State* L, int arg, char letter) {
  double d = CheckNumber(L, arg, letter);
  double lo = 0, hi = 0;
  switch (letter) {
    case 'b': lo = -128, hi = 127; break;
    case 'B': lo = 0, hi = 255; break;
    case 'h': lo = -32768, hi = 32767; break;
    case 'H': lo = 0, hi = 65535; break;
    case 'i': lo = -2147483648.0, hi = 2147483647.0; break;
    case 'I': lo = 0, hi = 4294967295.0; break;
    // Reached by 'q': the limits are plus and minus 2^53, up to which a double holds every integer
    // exactly.
    default: lo = -9007199254740992.0, hi = 9007199254740992.0; break;
  }
  // NaN is unequal to its own floor, so the first test rejects it; infinities fail the range
  // tests.
  if (d != std::floor(d) || d < lo || d > hi)
    Fail("tdr.pack: " + Num(d) + " does not fit '" + letter + "' (argument " + std::to_string(arg) + ")");
  return static_cast<int64_t>(d);
}

// Format letters and arguments advance separately: a space uses up no argument, every other valid
// letter uses one, starting at stack index 2.
int Pack(lua_State* L) {
  size_t n = 0;
  const char* fmt = CheckString(L, 1, &n, "tdr.pack");
  std::string out;
  int arg = 2;
  for (size_t i = 0; i < n; ++i) {
    const char letter = fmt[i];
    if (letter == ' ') continue;
    if (letter == 's') {
      size_t len = 0;
      const char* s = CheckString(L, arg++, &len, "tdr.pack");
      // The length is stored in two bytes, so 65535 is the longest text that fits.
      if (len > 0xFFFF) Fail("tdr.pack: text of " + std::to_string(len) + " bytes is too long for 's'");
      PutLe(out, len, 2);
      out.append(s, len);
    } else if (letter == 'f' || letter == 'd') {
      double d = CheckNumber(L, arg++, letter);
      uint64_t bits = 0;
      if (letter == 'f') {
        float f = static_cast<float>(d);
        uint32_t b32 = 0;
        // Copies the bit pattern rather than converting the value: 1.0 becomes 0x3F800000, written
        // as 00 00 80 3F.
        std::memcpy(&b32, &f, 4);
        bits = b32;
      } else {
        std::memcpy(&bits, &d, 8);
      }
      PutLe(out, bits, SizeOf(letter));
    } else if (int size = SizeOf(letter)) {
      // The cast keeps two's complement, and PutLe drops the upper bytes: -2 as 'h' is written as
      // FE FF.
      PutLe(out, static_cast<uint64_t>(CheckInteger(L, arg++, letter)), size);
    } else {
      Fail(std::string("tdr.pack: unknown format letter '") + letter + "'");
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// Narrowing to the signed type of the letter's width restores the sign: raw 0xFF is -1 for 'b' but
// 255 for 'B'.
void PushNumber(lua_State* L, char letter, uint64_t raw) {
  switch (letter) {
    case 'b': lua_pushnumber(L, static_cast<int8_t>(raw)); break;
    case 'h': lua_pushnumber(L, static_cast<int16_t>(raw)); break;
    case 'i': lua_pushnumber(L, static_cast<int32_t>(raw)); break;
    case 'q': lua_pushnumber(L, static_cast<double>(static_cast<int64_t>(raw))); break;
    case 'f': {
      uint32_t b32 = static_cast<uint32_t>(raw);
      float f = 0;
      std::memcpy(&f, &b32, 4);
      lua_pushnumber(L, f);
      break;
    }
    case 'd': {
      double d = 0;
      std::memcpy(&d, &raw, 8);
      lua_pushnumber(L, d);
      break;
    }
    default: lua_pushnumber(L, static_cast<double>(raw)); break;  // unsigned
  }
}

int Unpack(lua_State* L) {
  size_t n = 0, len = 0;
  const char* fmt = CheckString(L, 1, &n, "tdr.unpack");
  const auto* data = reinterpret_cast<const unsigned char*>(CheckString(L, 2, &len, "tdr.unpack"));
  // A value that is not convertible to a number reads as 0 and fails the lower bound below.
  // Position len + 1 is allowed and means that nothing is left to read.
  const double start = lua_isnoneornil(L, 3) ? 1 : lua_tonumber(L, 3);
  if (start != std::floor(start) || start < 1 || start > static_cast<double>(len) + 1)
    Fail("tdr.unpack: position " + Num(start) + " is outside the data");
  size_t pos = static_cast<size_t>(start) - 1;
  int pushed = 0;
  for (size_t i = 0; i < n; ++i) {
    const char letter = fmt[i];
    if (letter == ' ') continue;
    int size = letter == 's' ? 2 : SizeOf(letter);
    if (size == 0) Fail(std::string("tdr.unpack: unknown format letter '") + letter + "'");
    // pos never exceeds len, so the subtraction cannot wrap around; adding size to pos instead
    // would need its own overflow check.
    if (len - pos < static_cast<size_t>(size))
      Fail(std::string("tdr.unpack: data too short for '") + letter + "' at byte " + std::to_string(pos + 1));
    uint64_t raw = GetLe(data + pos, size);
    pos += size;
    // Room for this value and for the closing position pushed after the loop.
    if (!lua_checkstack(L, 2)) Fail("tdr.unpack: too many values");
    if (letter == 's') {
      // pos is already past the two-byte count, so pos - 1 is the count's own position counted
      // from 1.
      if (len - pos < raw) Fail("tdr.unpack: data too short for 's' at byte " + std::to_string(pos - 1));
      lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), static_cast<size_t>(raw));
      pos += static_cast<size_t>(raw);
    } else {
      PushNumber(L, letter, raw);
    }
    ++pushed;
  }
  // The next position counts from 1, ready to be passed back as the third argument: "Hb" on three
  // bytes returns two numbers and then 4.
  lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
  return pushed + 1;
}

int OpenTdr(lua_State* L) {
  const luaL_Reg fns[] = {{"pack", Guarded<Pack>}, {"unpack", Guarded<Unpack>}, {nullptr, nullptr}};
  lua_newtable(L);
  luaL_register(L, nullptr, fns);
  lua_pushliteral(L, "1");
  lua_setfield(L, -2, "version");
  return 1;
}

}  // namespace

void OpenTdrLibs(engine::LuaState& lua) {
  lua_State* L = lua.L();
  if (!L) return;
  engine::LuaStackGuard guard(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_getfield(L, -1, "tdr");
  // Already opened, so the existing table is kept. Three values are still on the stack here, and
  // taking them off is left to the guard.
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_pushcfunction(L, OpenTdr);
  engine::LuaPCall(L, 0, 1);
  // lua_setfield and lua_setglobal each pop one value, so the table is needed twice. With the copy
  // on top, package.loaded sits at index -3.
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "tdr");
  lua_setglobal(L, "tdr");
}
