-- The libraries the state opens: cjson (through require, no file), lpeg and bit.
local T = {}

function T.cjson_round_trip()
  local cjson = require("cjson")
  local text = cjson.encode({a = {1, 2, 3}, b = "x"})
  local back = cjson.decode(text)
  assert(back.a[3] == 3 and back.b == "x")
  assert(not pcall(cjson.decode, "{broken"))
end

function T.cjson_safe_returns_nil_on_bad_input()
  local safe = require("cjson.safe")
  local v, err = safe.decode("{broken")
  assert(v == nil and err)
  assert(package.loaded["cjson.safe"] == safe)
end

function T.lpeg_matches()
  local lpeg = require("lpeg")
  local digits = lpeg.C(lpeg.R("09") ^ 1)
  assert(digits:match("123abc") == "123")
  assert(lpeg.match(lpeg.P("a") * lpeg.P("b"), "ab") == 3)
end

function T.bit_operations()
  local cases = {
    {bit.band(0xff, 0x0f), 0x0f},
    {bit.bor(1, 2), 3},
    {bit.bxor(5, 1), 4},
    {bit.lshift(1, 4), 16},
    {bit.rshift(0x80000000, 31), 1},
    {bit.tobit(0xffffffff), -1},
  }
  for i, c in ipairs(cases) do assert(c[1] == c[2], "case " .. i) end
end

function T.no_loose_path_search()
  assert(package.path == "" and package.cpath == "")
  local ok, err = pcall(require, "No.Such.Module")
  assert(not ok and tostring(err):find("no script 'No.Such.Module'"), err)
end

return T
