-- Classes, overloads, properties, inheritance and engine objects as scripts see them.
local T = {}

local function errorOf(fn, ...)
  local ok, err = pcall(fn, ...)
  assert(not ok, "expected an error")
  return tostring(err)
end

function T.overloads_pick_by_count_and_type()
  local cases = {
    {{3}, "int"},
    {{3.5}, "float"},
    {{"x"}, "string"},
    {{1, 2}, "int,int"},
    {{Vector3.New(1, 2, 3)}, "vector:6"},
    {{Rect.New(2, 3)}, "shape:shape"},
    {{Square.New(2)}, "shape:square"},
  }
  for i, c in ipairs(cases) do
    local got = Shape.Pick(unpack(c[1]))
    assert(got == c[2], "case " .. i .. ": " .. tostring(got))
  end
end

function T.no_overload_fits()
  local cases = {
    {{}, "'Shape.Pick' ()"},
    {{true}, "(boolean)"},
    {{1, "a"}, "(integer, string)"},
    {{1.5, 2}, "(number, integer)"},
    {{1, 2 ^ 40}, "(integer, integer)"},  -- out of range for int: no silent wrap
    {{1, 0 / 0}, "(integer, number)"},
    {{Probe.New("p")}, "(Probe)"},
  }
  for i, c in ipairs(cases) do
    local err = errorOf(Shape.Pick, unpack(c[1]))
    assert(err:find("invalid arguments to 'Shape.Pick'", 1, true), "case " .. i .. ": " .. err)
    assert(err:find(c[2], 1, true), "case " .. i .. ": " .. err)
  end
  -- the error points at the calling script line
  local err = errorOf(function() local r = Shape.Pick() return r end)
  assert(err:find("bindings.lua:%d+: invalid arguments"), err)
end

function T.list_arguments_check_every_element()
  assert(Shape.PickList({1, 2, 3}) == "list:3")
  assert(Shape.PickList(nil) == "list:0")
  assert(errorOf(Shape.PickList, {1, "two"}):find("invalid arguments"))
  assert(errorOf(Shape.PickList, {1.5}):find("invalid arguments"))
end

function T.constructors_and_instance_overloads()
  local r = Rect.New(2, 3)
  assert(r:Area() == 6)
  r:Scale(2)
  assert(r.w == 4 and r.h == 6)
  r:Scale(0.5, 1)
  assert(r.w == 2 and r.h == 6)
  assert(Rect.New().w == 0)
  assert(errorOf(Rect.New, "x"):find("invalid arguments to 'Rect.New'"))
end

function T.derived_class_offers_base_operations()
  local s = Square.New(3)
  assert(s:Describe() == "square:9", s:Describe())
  assert(s:Area() == 9)
  s:Scale(2)
  assert(s.w == 6 and s.tag == 7)
  assert(Square.Describe == Rect.Describe, "base operations are copied, not looked up")
  -- Square.New builds a Square, not the base
  assert(Square.New(1).tag == 7)
  local shape = Square.AsShape(s)
  assert(shape:Describe() == "square:36")
end

function T.self_must_be_the_class()
  local err = errorOf(Rect.Scale, Shape.New(), 2)
  assert(err:find("Rect expected, got Shape"), err)
  err = errorOf(Rect.Scale, 5, 2)
  assert(err:find("Rect expected"), err)
  err = errorOf(Rect.Area, io.stdout)
  assert(err:find("Shape expected, got userdata"), err)
  -- a table wearing the class's metatable is no instance
  err = errorOf(Rect.Scale, setmetatable({}, getmetatable(Rect.New(1, 1))), 2)
  assert(err:find("Rect expected, got table"), err)
end

function T.properties_read_write_and_read_only()
  local r = Rect.New(1, 1)
  r.w = 5
  assert(r.area == 5)
  r.label = "box"
  assert(r:Describe() == "box:5")
  assert(errorOf(function() r.area = 1 end):find("property 'Rect.area' is read%-only"))
  assert(errorOf(function() r.nothing = 1 end):find("Rect has no member 'nothing'"))
  assert(errorOf(function() r.w = "wide" end):find("bad value for 'w'"))
  assert(r.nothing == nil)
end

-- A class without properties answers members exactly as one with them does.
function T.class_without_properties()
  local t = Tally.New()
  assert(t:Add(2) == 2 and t:Add(3) == 5)
  assert(t.nothing == nil)
  assert(errorOf(function() t.nothing = 1 end):find("Tally has no member 'nothing'"))
  assert(errorOf(Tally.Add, Shape.New(), 1):find("Tally expected, got Shape"))
  assert(errorOf(function() t:Add("x") end):find("invalid arguments to 'Tally.Add'", 1, true))
  assert(errorOf(function() t:Add("1") end):find("invalid arguments to 'Tally.Add'", 1, true), "a numeric string is no number")
  -- an operation of one overload checks its count and its instance as fully as any other
  local fake = setmetatable({}, getmetatable(t))
  local wrong = {
    {function() t:Add() end, "invalid arguments to 'Tally.Add' ()"},
    {function() t:Add(1, 2) end, "invalid arguments to 'Tally.Add' (integer, integer)"},
    {function() t:Add(nil) end, "invalid arguments to 'Tally.Add' (nil)"},
    {function() Tally.Add(nil, 1) end, "bad argument #1 to 'Tally.Add' (Tally expected, got nil)"},
    {function() Tally.Add(fake, 1) end, "bad argument #1 to 'Tally.Add' (Tally expected, got table)"},
    {function() Tally.Add(io.stdout, 1) end, "bad argument #1 to 'Tally.Add' (Tally expected, got userdata)"},
    {function() Tally.Add(Rect.New(), 1) end, "bad argument #1 to 'Tally.Add' (Tally expected, got Rect)"},
  }
  for i, c in ipairs(wrong) do
    local err = errorOf(c[1])
    assert(err:find(c[2], 1, true), "case " .. i .. ": " .. err)
  end
  assert(t:Add(0) == 5, "no wrong call changed the tally")
  Tally.Twice = function(self, v) return self:Add(v) + self:Add(v) end  -- scripts may extend class tables
  assert(t:Twice(1) == 13)
  Tally.Twice = nil
  assert(t.Twice == nil)
end

function T.static_properties()
  Shape.count = 4
  assert(Shape.count == 4)
  assert(Shape.version == 3)
  assert(errorOf(function() Shape.version = 9 end):find("read%-only"))
  Shape.extra = 1  -- scripts may extend class tables
  assert(rawget(Shape, "extra") == 1)
  Shape.count = 0
end

function T.enumerations_are_integers()
  assert(ShapeKind.Round == 1 and ShapeKind.Angular == 2)
  assert(Native.Flip(ShapeKind.Round) == ShapeKind.Angular)
end

function T.native_errors_become_lua_errors()
  local err = errorOf(function() local r = Shape.Fail("boom") return r end)
  assert(err:find("bindings.lua:%d+: boom"), err)
end

function T.engine_objects_have_one_userdata()
  local p = Probe.New("a")
  assert(Probe.Same(p) == p)
  local set = {[p] = true}
  assert(set[Probe.Same(p)])
  assert(p.name == "a")
  p.name = "b"
  assert(tostring(p) == "Probe: b")
end

function T.dynamic_class_is_used()
  local b = Probe.NewBig("big")
  assert(b:Size() == 99)
  local same = Probe.Same(b)
  assert(same == b and same:Size() == 99)
end

function T.destroyed_object_reads_as_nil_and_raises()
  local p = Probe.New("doomed")
  p:Hit()
  assert(p.hits == 1 and IsAlive(p))
  Probe.Kill(p)
  assert(not IsAlive(p))
  assert(Probe.Same(p) == nil, "a destroyed object passed back reads as nil")
  assert(errorOf(function() p:Hit() end):find("attempt to use a destroyed Probe"))
  assert(errorOf(function() return p.hits end):find("attempt to use a destroyed Probe"))
  assert(tostring(p) == "Probe (destroyed)")
  assert(IsAlive(1) and not IsAlive(nil))
end

function T.value_types_cross_the_boundary()
  local v = Native.Doubled(Vector3.New(1, 2, 3))
  assert(getmetatable(v) == Vector3)
  assert(v == Vector3.New(2, 4, 6))
  assert(Native.Doubled({x = 1, y = 1}) == Vector3.New(2, 2, 0), "plain tables convert")
  local q = Quaternion.Euler(0, 90, 0)
  assert(Native.SameQuaternion(q) == q)
  local c = Native.Dim(Color.New(1, 1, 1))
  assert(c == Color.New(0.5, 0.5, 0.5, 1))
  assert(errorOf(Native.Doubled, {x = "a"}):find("invalid arguments"))
end

function T.lists_bytes_and_objects()
  assert(Native.Reverse("a\0b") == "b\0a")
  local parts = Native.Split("xyz")
  assert(#parts == 3 and parts[1] == "x" and parts[3] == "z")
  local p = Probe.New("in-list")
  local back = Native.Echo({1, "two", true, Vector2.New(1, 2), p})
  assert(back[1] == 1 and back[2] == "two" and back[3] == true)
  assert(getmetatable(back[4]) == Vector2 and back[5] == p)
end

return T
