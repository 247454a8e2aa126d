-- Trace(name, ...): logs a script function's name with the arguments it was called with, so the
-- event log and the client log show the flow between the framework and the scripts.
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) == "table" then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = show(v[i]) end
    return "{" .. table.concat(parts, ", ") .. "}"
  end
  if type(v) == "userdata" and IsAlive(v) and v.name then return "<" .. v.name .. ">" end
  return tostring(v)
end

function Trace(name, ...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
  Debug.Log("[demo] " .. name .. "(" .. table.concat(parts, ", ") .. ")")
end
