-- Color: r, g, b, a in [0, 1]; a defaults to 1.
local ValueType = require("Engine.ValueType")
local Clamp01 = ValueType.Clamp01

local getters, constants = {}, {}
local Color = ValueType.Define("Color", getters, constants)
local function new(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Color) end
Color.New = new

constants.red = function() return new(1, 0, 0, 1) end
constants.green = function() return new(0, 1, 0, 1) end
constants.blue = function() return new(0, 0, 1, 1) end
constants.white = function() return new(1, 1, 1, 1) end
constants.black = function() return new(0, 0, 0, 1) end
constants.yellow = function() return new(1, 0.92156863, 0.015686275, 1) end
constants.cyan = function() return new(0, 1, 1, 1) end
constants.magenta = function() return new(1, 0, 1, 1) end
constants.gray = function() return new(0.5, 0.5, 0.5, 1) end
constants.grey = constants.gray
constants.clear = function() return new(0, 0, 0, 0) end

function Color:Set(r, g, b, a) self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1; return self end
function Color:Clone() return new(self.r, self.g, self.b, self.a) end
getters.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end

function Color.Lerp(x, y, t)
  t = Clamp01(t)
  return new(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t)
end

Color.__add = function(x, y) return new(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
Color.__sub = function(x, y) return new(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
Color.__mul = function(x, y)
  if type(x) == "number" then x, y = y, x end
  if type(y) == "number" then return new(x.r * y, x.g * y, x.b * y, x.a * y) end
  return new(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end
Color.__div = function(x, s) return new(x.r / s, x.g / s, x.b / s, x.a / s) end
Color.__eq = function(x, y)
  local dr, dg, db, da = x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a
  return dr * dr + dg * dg + db * db + da * da < 1e-10
end
Color.__tostring = function(c) return string.format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

return Color
