-- Quaternion: x, y, z, w rotations. Euler angles are in degrees, applied Z, then X, then Y, as in the
-- engine's native math.
local ValueType = require("Engine.ValueType")
require("Engine.Vector3")
local sqrt, sin, cos, acos, asin, atan2, abs, fmod = math.sqrt, math.sin, math.cos, math.acos, math.asin,
  math.atan2, math.abs, math.fmod
local Deg2Rad, Rad2Deg = math.pi / 180, 180 / math.pi

local getters, constants = {}, {}
local Quaternion = ValueType.Define("Quaternion", getters, constants)
local function new(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Quaternion) end
Quaternion.New = new
constants.identity = function() return new(0, 0, 0, 1) end

local function mul(a, b)
  return new(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
    a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end

function Quaternion.AngleAxis(degrees, axis)
  local n = axis.normalized
  local h = degrees * Deg2Rad * 0.5
  local s = sin(h)
  return new(n.x * s, n.y * s, n.z * s, cos(h))
end

function Quaternion.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  return mul(mul(Quaternion.AngleAxis(y, Vector3.up), Quaternion.AngleAxis(x, Vector3.right)),
    Quaternion.AngleAxis(z, Vector3.forward))
end

function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end

function Quaternion:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1; return self end
function Quaternion:Clone() return new(self.x, self.y, self.z, self.w) end
function Quaternion:Normalize()
  local n = sqrt(Quaternion.Dot(self, self))
  if n > 0 then self.x, self.y, self.z, self.w = self.x / n, self.y / n, self.z / n, self.w / n
  else self.x, self.y, self.z, self.w = 0, 0, 0, 1 end
  return self
end
function Quaternion.Inverse(q)
  local n = Quaternion.Dot(q, q)
  if n <= 0 then return new(0, 0, 0, 1) end
  return new(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end

local function wrap(r)
  local d = fmod(r * Rad2Deg, 360)
  if d < 0 then d = d + 360 end
  if d >= 359.9999 then d = 0 end
  return d
end
function Quaternion:ToEulerAngles()
  local x, y, z, w = self.x, self.y, self.z, self.w
  local sinx = 2 * (w * x - y * z)
  local ex, ey, ez
  if abs(sinx) >= 0.99999 then
    ex = (sinx < 0 and -1 or 1) * math.pi / 2
    ey = atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z))
    ez = 0
  else
    ex = asin(sinx)
    ey = atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y))
    ez = atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z))
  end
  return Vector3.New(wrap(ex), wrap(ey), wrap(ez))
end
getters.eulerAngles = Quaternion.ToEulerAngles
getters.normalized = function(q) return q:Clone():Normalize() end

function Quaternion.Angle(a, b)
  local d = abs(Quaternion.Dot(a, b))
  if d > 1 then d = 1 end
  return 2 * acos(d) * Rad2Deg
end

function Quaternion.Slerp(a, b, t)
  t = ValueType.Clamp01(t)
  local d = Quaternion.Dot(a, b)
  if d < 0 then b, d = new(-b.x, -b.y, -b.z, -b.w), -d end
  if d > 0.9995 then
    return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t):Normalize()
  end
  local th = acos(d)
  local s = sin(th)
  local wa, wb = sin((1 - t) * th) / s, sin(t * th) / s
  return new(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb)
end
Quaternion.Lerp = Quaternion.Slerp

function Quaternion:MulVec3(v)
  local u = Vector3.New(self.x, self.y, self.z)
  local t = Vector3.Cross(u, v) * 2
  return v + t * self.w + Vector3.Cross(u, t)
end

Quaternion.__mul = function(a, b)
  if getmetatable(b) == Vector3 then return a:MulVec3(b) end
  return mul(a, b)
end
Quaternion.__eq = function(a, b) return abs(Quaternion.Dot(a, b)) > 0.999999 end
Quaternion.__tostring = function(q) return string.format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

return Quaternion
