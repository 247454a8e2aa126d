-- The engine's Lua library: value types, events, script tasks and the frame-loop entry points.
require("Engine.Vector2")
require("Engine.Vector3")
require("Engine.Vector4")
require("Engine.Quaternion")
require("Engine.Color")
require("Engine.Event")
require("Engine.Task")
require("Engine.Loop")
