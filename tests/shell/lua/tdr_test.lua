-- The protocol-data library: layouts, round trips, range and length errors.
local tdr = require("tdr")
assert(tdr == _G.tdr, "require and the global give the same set")

local function hex(s) return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end)) end

-- Exact bytes: little-endian integers and floats, 16-bit text counts.
local layouts = {
  {"b", {-1}, "FF"},
  {"B", {255}, "FF"},
  {"h", {-2}, "FEFF"},
  {"H", {0x1234}, "3412"},
  {"i", {1}, "01000000"},
  {"I", {4294967295}, "FFFFFFFF"},
  {"q", {-1}, "FFFFFFFFFFFFFFFF"},
  {"f", {1.0}, "0000803F"},
  {"d", {1.0}, "000000000000F03F"},
  {"s", {""}, "0000"},
  {"s", {"ab"}, "02006162"},
  {"B s H", {7, "x", 2}, "0701007802 00"},
}
for _, c in ipairs(layouts) do
  local fmt, values, want = c[1], c[2], c[3]:gsub(" ", "")
  local got = hex(tdr.pack(fmt, unpack(values)))
  assert(got == want, fmt .. ": packed " .. got .. ", want " .. want)
  local back = {tdr.unpack(fmt, tdr.pack(fmt, unpack(values)))}
  for i, v in ipairs(values) do assert(back[i] == v, fmt .. ": value " .. i .. " came back as " .. tostring(back[i])) end
  assert(back[#values + 1] == #want / 2 + 1, fmt .. ": next position")
end

-- Reading on from a position.
local msg = tdr.pack("i s i", 10, "名字", -20)
local a, pos = tdr.unpack("i", msg)
local name, b, last = tdr.unpack("s i", msg, pos)
assert(a == 10 and name == "名字" and b == -20 and last == #msg + 1)

-- Every misuse is a script error that names the problem.
local failures = {
  {function() tdr.pack("B", 256) end, "does not fit 'B'"},
  {function() tdr.pack("b", -129) end, "does not fit 'b'"},
  {function() tdr.pack("i", 1.5) end, "does not fit 'i'"},
  {function() tdr.pack("H", -1) end, "does not fit 'H'"},
  {function() tdr.pack("i", "1") end, "is not a number"},
  {function() tdr.pack("s", string.rep("x", 65536)) end, "too long for 's'"},
  {function() tdr.pack("z", 1) end, "unknown format letter 'z'"},
  {function() tdr.unpack("i", "abc") end, "data too short for 'i' at byte 1"},
  {function() tdr.unpack("s", "\5\0abc") end, "data too short for 's'"},
  {function() tdr.unpack("B", "a", 3) end, "outside the data"},
  {function() tdr.unpack("B", "a", 0) end, "outside the data"},
}
for i, c in ipairs(failures) do
  local ok, err = pcall(c[1])
  assert(not ok, "case " .. i .. " did not fail")
  assert(tostring(err):find(c[2], 1, true), "case " .. i .. ": " .. tostring(err))
end
