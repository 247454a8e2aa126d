-- The per-frame events and EngineLoop, the entry points the native looper calls each frame:
--   EngineLoop.Update(deltaTime, unscaledDeltaTime)  fires UpdateEvent, then resumes waiting tasks
--   EngineLoop.LateUpdate()                          fires LateUpdateEvent
--   EngineLoop.FixedUpdate(fixedDeltaTime)           fires FixedUpdateEvent, then resumes fixed-step waits
--   EngineLoop.EndOfFrame()                          resumes end-of-frame waits
-- Scripts subscribe with UpdateEvent:Add(fn [, obj]).
local Event = require("Engine.Event")
local Task = require("Engine.Task")

UpdateEvent = Event.New("Update")
LateUpdateEvent = Event.New("LateUpdate")
FixedUpdateEvent = Event.New("FixedUpdate")

EngineLoop = {frame = 0}

function EngineLoop.Update(deltaTime, unscaledDeltaTime)
  EngineLoop.frame = EngineLoop.frame + 1
  UpdateEvent:Fire(deltaTime, unscaledDeltaTime)
  Task.OnUpdate(deltaTime)
end
function EngineLoop.LateUpdate() LateUpdateEvent:Fire() end
function EngineLoop.FixedUpdate(fixedDeltaTime)
  FixedUpdateEvent:Fire(fixedDeltaTime)
  Task.OnFixedUpdate()
end
function EngineLoop.EndOfFrame() Task.OnEndOfFrame() end

return EngineLoop
