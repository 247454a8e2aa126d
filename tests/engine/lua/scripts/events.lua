-- Event lists and the per-frame events the looper fires.
local T = {}

function T.handlers_run_in_order_with_their_object()
  local ev, got = Event.New("e"), {}
  local obj = {tag = "o"}
  ev:Add(function(x) got[#got + 1] = "a" .. x end)
  ev:Add(function(self, x) got[#got + 1] = self.tag .. x end, obj)
  ev:Fire(1)
  assert(table.concat(got, ",") == "a1,o1")
end

function T.remove_takes_the_last_equal_entry()
  local ev, got = Event.New("e"), {}
  local f = function(tag) got[#got + 1] = tag end
  local o1, o2 = {}, {}
  ev:Add(f, o1)
  ev:Add(f, o2)
  ev:Add(f, o1)
  assert(ev:Remove(f, o1))
  assert(ev:Count() == 2)
  assert(not ev:Remove(function() end))
  ev:Fire()
  assert(#got == 2)
end

function T.changes_while_firing()
  local ev, got = Event.New("e"), {}
  local late = function() got[#got + 1] = "late" end
  local second
  ev:Add(function()
    got[#got + 1] = "first"
    ev:Remove(second)
    ev:Add(late)
  end)
  second = function() got[#got + 1] = "second" end
  ev:Add(second)
  ev:Fire()
  assert(table.concat(got, ",") == "first", table.concat(got, ","))
  ev:Fire()
  assert(table.concat(got, ",") == "first,first,late", table.concat(got, ","))
end

function T.a_failing_handler_does_not_stop_the_others()
  local ev, ran = Event.New("broken"), false
  ev:Add(function() error("handler failed") end)
  ev:Add(function() ran = true end)
  ev:Fire()
  assert(ran)
end

function T.frame_events_follow_the_loop()
  local seen = {}
  local onUpdate = function(dt) seen[#seen + 1] = "u" .. dt end
  local onLate = function() seen[#seen + 1] = "l" end
  local onFixed = function(fdt) seen[#seen + 1] = "f" .. fdt end
  UpdateEvent:Add(onUpdate)
  LateUpdateEvent:Add(onLate)
  FixedUpdateEvent:Add(onFixed)
  EngineLoop.FixedUpdate(0.5)
  EngineLoop.Update(0.25, 0.25)
  EngineLoop.LateUpdate()
  UpdateEvent:Remove(onUpdate)
  LateUpdateEvent:Remove(onLate)
  FixedUpdateEvent:Remove(onFixed)
  assert(table.concat(seen, ",") == "f0.5,u0.25,l", table.concat(seen, ","))
end

return T
