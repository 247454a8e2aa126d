-- Shared machinery of the engine's value types (Vector2/3/4, Quaternion, Color).
-- A value is a plain table with its fields stored raw, whose metatable is the global class table; the
-- native side converts by those field names. Class tables answer computed members (v.magnitude) and
-- constants (Vector3.zero, a fresh value each time, so changing one never changes the constant).
local ValueType = {}

function ValueType.Define(name, getters, constants)
  local class = {}
  class.__name = name
  class.__index = function(t, k)
    local m = rawget(class, k)
    if m ~= nil then return m end
    local g = getters[k]
    if g then return g(t) end
    return nil
  end
  setmetatable(class, {
    __index = function(_, k)
      local make = constants[k]
      if make then return make() end
      return nil
    end,
    __call = function(c, ...) return c.New(...) end,
  })
  _G[name] = class
  return class
end

function ValueType.Clamp01(t)
  if t < 0 then return 0 elseif t > 1 then return 1 end
  return t
end

return ValueType
