-- The engine library's value types.
local T = {}

local function near(a, b) return math.abs(a - b) < 1e-4 end

function T.vector3_operators()
  local a, b = Vector3.New(1, 2, 3), Vector3.New(4, 5, 6)
  local cases = {
    {a + b, Vector3.New(5, 7, 9)},
    {b - a, Vector3.New(3, 3, 3)},
    {a * 2, Vector3.New(2, 4, 6)},
    {2 * a, Vector3.New(2, 4, 6)},
    {b / 2, Vector3.New(2, 2.5, 3)},
    {-a, Vector3.New(-1, -2, -3)},
    {Vector3.Cross(Vector3.right, Vector3.up), Vector3.forward},
    {Vector3.Lerp(a, b, 2), b},
    {Vector3.Scale(a, b), Vector3.New(4, 10, 18)},
    {Vector3.MoveTowards(Vector3.zero, Vector3.New(10, 0, 0), 3), Vector3.New(3, 0, 0)},
  }
  for i, c in ipairs(cases) do assert(c[1] == c[2], "case " .. i .. ": " .. tostring(c[1])) end
  assert(Vector3.Dot(a, b) == 32)
  assert(near(Vector3.New(3, 4, 0).magnitude, 5))
  assert(near(Vector3.New(0, 0, 9).normalized.z, 1))
  assert(near(Vector3.Angle(Vector3.right, Vector3.up), 90))
  assert(Vector3.zero.magnitude == 0 and Vector3.New(0, 0, 0).normalized == Vector3.zero)
end

function T.constants_are_fresh_values()
  local z = Vector3.zero
  z.x = 5
  assert(Vector3.zero.x == 0)
  local c = Color.red
  c.g = 1
  assert(Color.red.g == 0)
end

function T.vector2_and_vector4()
  assert(Vector2.New(1, 2) + Vector2.one == Vector2.New(2, 3))
  assert(near(Vector2.Distance(Vector2.zero, Vector2.New(3, 4)), 5))
  assert(Vector4.New(1, 2, 3, 4) * 2 == Vector4.New(2, 4, 6, 8))
  assert(Vector4.Dot(Vector4.one, Vector4.New(1, 2, 3, 4)) == 10)
end

function T.quaternion_rotations()
  local q = Quaternion.Euler(0, 90, 0)
  local v = q * Vector3.forward
  assert(v == Vector3.right, tostring(v))
  local e = Quaternion.Euler(30, 45, 60).eulerAngles
  assert(near(e.x, 30) and near(e.y, 45) and near(e.z, 60), tostring(e))
  local id = q * Quaternion.Inverse(q)
  assert(id == Quaternion.identity)
  assert(near(Quaternion.Angle(Quaternion.identity, q), 90))
  local half = Quaternion.Slerp(Quaternion.identity, q, 0.5)
  assert(near(Quaternion.Angle(Quaternion.identity, half), 45))
end

function T.color_operations()
  assert(Color.New(1, 0, 0).a == 1)
  assert(Color.Lerp(Color.black, Color.white, 0.5) == Color.New(0.5, 0.5, 0.5, 1))
  assert(Color.red + Color.green == Color.New(1, 1, 0, 2))
  assert(Color.white * 0.5 == Color.New(0.5, 0.5, 0.5, 0.5))
  assert(tostring(Color.clear) == "RGBA(0.000, 0.000, 0.000, 0.000)")
end

return T
