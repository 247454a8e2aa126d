-- Vector2: x, y.
local ValueType = require("Engine.ValueType")
local sqrt = math.sqrt
local Clamp01 = ValueType.Clamp01

local getters, constants = {}, {}
local Vector2 = ValueType.Define("Vector2", getters, constants)
local function new(x, y) return setmetatable({x = x or 0, y = y or 0}, Vector2) end
Vector2.New = new

constants.zero = function() return new(0, 0) end
constants.one = function() return new(1, 1) end
constants.up = function() return new(0, 1) end
constants.down = function() return new(0, -1) end
constants.left = function() return new(-1, 0) end
constants.right = function() return new(1, 0) end

function Vector2:Set(x, y) self.x, self.y = x or 0, y or 0; return self end
function Vector2:Clone() return new(self.x, self.y) end
function Vector2:Get() return self.x, self.y end
function Vector2:SqrMagnitude() return self.x * self.x + self.y * self.y end
function Vector2:Magnitude() return sqrt(self.x * self.x + self.y * self.y) end
function Vector2:Normalize()
  local m = self:Magnitude()
  if m > 1e-5 then self.x, self.y = self.x / m, self.y / m else self.x, self.y = 0, 0 end
  return self
end
getters.magnitude = Vector2.Magnitude
getters.sqrMagnitude = Vector2.SqrMagnitude
getters.normalized = function(v) return v:Clone():Normalize() end

function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.Distance(a, b) return (a - b):Magnitude() end
function Vector2.LerpUnclamped(a, b, t) return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Lerp(a, b, t) return Vector2.LerpUnclamped(a, b, Clamp01(t)) end
function Vector2.Scale(a, b) return new(a.x * b.x, a.y * b.y) end

Vector2.__add = function(a, b) return new(a.x + b.x, a.y + b.y) end
Vector2.__sub = function(a, b) return new(a.x - b.x, a.y - b.y) end
Vector2.__mul = function(a, b)
  if type(a) == "number" then return new(b.x * a, b.y * a) end
  if type(b) == "number" then return new(a.x * b, a.y * b) end
  return new(a.x * b.x, a.y * b.y)
end
Vector2.__div = function(a, s) return new(a.x / s, a.y / s) end
Vector2.__unm = function(a) return new(-a.x, -a.y) end
Vector2.__eq = function(a, b)
  local dx, dy = a.x - b.x, a.y - b.y
  return dx * dx + dy * dy < 1e-10
end
Vector2.__tostring = function(v) return string.format("(%.2f, %.2f)", v.x, v.y) end

return Vector2
