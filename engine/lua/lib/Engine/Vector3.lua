-- Vector3: x, y, z.
local ValueType = require("Engine.ValueType")
local sqrt, acos, min, max = math.sqrt, math.acos, math.min, math.max
local Clamp01 = ValueType.Clamp01

local getters, constants = {}, {}
local Vector3 = ValueType.Define("Vector3", getters, constants)
local function new(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vector3) end
Vector3.New = new

constants.zero = function() return new(0, 0, 0) end
constants.one = function() return new(1, 1, 1) end
constants.up = function() return new(0, 1, 0) end
constants.down = function() return new(0, -1, 0) end
constants.left = function() return new(-1, 0, 0) end
constants.right = function() return new(1, 0, 0) end
constants.forward = function() return new(0, 0, 1) end
constants.back = function() return new(0, 0, -1) end

function Vector3:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0; return self end
function Vector3:Clone() return new(self.x, self.y, self.z) end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3:SqrMagnitude() return self.x * self.x + self.y * self.y + self.z * self.z end
function Vector3:Magnitude() return sqrt(self:SqrMagnitude()) end
function Vector3:Normalize()
  local m = self:Magnitude()
  if m > 1e-5 then self.x, self.y, self.z = self.x / m, self.y / m, self.z / m
  else self.x, self.y, self.z = 0, 0, 0 end
  return self
end
function Vector3:Mul(s) self.x, self.y, self.z = self.x * s, self.y * s, self.z * s; return self end
function Vector3:Add(b) self.x, self.y, self.z = self.x + b.x, self.y + b.y, self.z + b.z; return self end
function Vector3:Sub(b) self.x, self.y, self.z = self.x - b.x, self.y - b.y, self.z - b.z; return self end
getters.magnitude = Vector3.Magnitude
getters.sqrMagnitude = Vector3.SqrMagnitude
getters.normalized = function(v) return v:Clone():Normalize() end

function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return new(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.Distance(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return sqrt(dx * dx + dy * dy + dz * dz)
end
function Vector3.LerpUnclamped(a, b, t) return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function Vector3.Lerp(a, b, t) return Vector3.LerpUnclamped(a, b, Clamp01(t)) end
function Vector3.Scale(a, b) return new(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Min(a, b) return new(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.Max(a, b) return new(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Angle(a, b)
  local d = sqrt(a:SqrMagnitude() * b:SqrMagnitude())
  if d < 1e-15 then return 0 end
  local c = Vector3.Dot(a, b) / d
  if c > 1 then c = 1 elseif c < -1 then c = -1 end
  return acos(c) * 57.29577951308232
end
function Vector3.MoveTowards(cur, target, maxDelta)
  local d = target - cur
  local m = d:Magnitude()
  if m <= maxDelta or m == 0 then return target:Clone() end
  return cur + d * (maxDelta / m)
end
function Vector3.ClampMagnitude(v, maxLength)
  local m = v:Magnitude()
  if m > maxLength then return v * (maxLength / m) end
  return v:Clone()
end
function Vector3.Project(v, onNormal)
  local n = Vector3.Dot(onNormal, onNormal)
  if n < 1e-15 then return new(0, 0, 0) end
  return onNormal * (Vector3.Dot(v, onNormal) / n)
end

Vector3.__add = function(a, b) return new(a.x + b.x, a.y + b.y, a.z + b.z) end
Vector3.__sub = function(a, b) return new(a.x - b.x, a.y - b.y, a.z - b.z) end
Vector3.__mul = function(a, b)
  if type(a) == "number" then return new(b.x * a, b.y * a, b.z * a) end
  if type(b) == "number" then return new(a.x * b, a.y * b, a.z * b) end
  return new(a.x * b.x, a.y * b.y, a.z * b.z)
end
Vector3.__div = function(a, s) return new(a.x / s, a.y / s, a.z / s) end
Vector3.__unm = function(a) return new(-a.x, -a.y, -a.z) end
-- Equal within the engine's tolerance (squared distance below 1e-10), as the native type compares.
Vector3.__eq = function(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return dx * dx + dy * dy + dz * dz < 1e-10
end
Vector3.__tostring = function(v) return string.format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

return Vector3
