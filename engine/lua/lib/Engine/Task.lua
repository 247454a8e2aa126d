-- Script tasks: Lua coroutines resumed by the frame loop (through EngineLoop).
--   task = StartCoroutine(fn, ...)   runs fn at once up to its first wait; returns the task
--   StopCoroutine(task)              ends it; it is not resumed again
--   WaitForSeconds(s)                resumes after s seconds of game (scaled) time
--   WaitForFixedUpdate()             resumes after the next fixed step
--   WaitForEndOfFrame()              resumes at the end of the current frame
--   Yield([task])                    resumes next frame, or once the given task has ended
--   WaitUntil(predicate)             resumes at the first later frame where predicate() is true
-- The waits may only be called inside a task. An error in a task ends it and is logged with the task's
-- own traceback.
local Task = {}
local byThread = setmetatable({}, {__mode = "k"})
local queues = {frame = {}, fixed = {}, endframe = {}, seconds = {}, task = {}, predicate = {}}
local clock = 0
local running = 0

local function finish(task)
  if task.alive then
    task.alive = false
    running = running - 1
  end
end

local function schedule(task, kind, value)
  if kind == "seconds" then
    task.deadline = clock + (tonumber(value) or 0)
  elseif kind == "task" then
    task.other = value
  elseif kind == "predicate" then
    task.predicate = value
  end
  local q = queues[kind or "frame"] or queues.frame
  q[#q + 1] = task
end

local function resume(task, ...)
  if not task.alive then return end
  local ok, kind, value = coroutine.resume(task.co, ...)
  if not ok then
    finish(task)
    Debug.LogError("error in script task: " .. debug.traceback(task.co, tostring(kind)))
    return
  end
  if coroutine.status(task.co) == "dead" or not task.alive then
    finish(task)
    return
  end
  schedule(task, kind, value)
end

-- Takes the queue's current entries; entries queued while they run wait for the next pass.
local function take(kind)
  local q = queues[kind]
  queues[kind] = {}
  return q
end

local function requireTask(name)
  local co = coroutine.running()
  if not co or not byThread[co] then error(name .. " must be called inside a script task", 3) end
end

function StartCoroutine(fn, ...)
  if type(fn) ~= "function" then error("StartCoroutine expects a function, got " .. type(fn), 2) end
  local task = {co = coroutine.create(fn), alive = true}
  byThread[task.co] = task
  running = running + 1
  resume(task, ...)
  return task
end

function StopCoroutine(task)
  if type(task) == "table" and task.co then finish(task) end
end

function WaitForSeconds(s)
  requireTask("WaitForSeconds")
  return coroutine.yield("seconds", s)
end
function WaitForFixedUpdate()
  requireTask("WaitForFixedUpdate")
  return coroutine.yield("fixed")
end
function WaitForEndOfFrame()
  requireTask("WaitForEndOfFrame")
  return coroutine.yield("endframe")
end
function Yield(other)
  requireTask("Yield")
  if type(other) == "table" and other.co then return coroutine.yield("task", other) end
  return coroutine.yield("frame")
end

function WaitUntil(predicate)
  requireTask("WaitUntil")
  if type(predicate) ~= "function" then error("WaitUntil expects a function, got " .. type(predicate), 2) end
  return coroutine.yield("predicate", predicate)
end

-- A predicate that raises ends its task, as an error in the task's body would.
local function check(task)
  local ok, result = pcall(task.predicate)
  if not ok then
    finish(task)
    Debug.LogError("error in script task: " .. tostring(result))
  elseif result then
    resume(task)
  else
    schedule(task, "predicate", task.predicate)
  end
end

function Task.IsRunning(task) return type(task) == "table" and task.alive == true end
function Task.Count() return running end
function Task.StopAll()
  for kind in pairs(queues) do
    for _, t in ipairs(take(kind)) do finish(t) end
  end
end

function Task.OnUpdate(deltaTime)
  clock = clock + (deltaTime or 0)
  for _, t in ipairs(take("frame")) do resume(t) end
  local due = take("seconds")
  for _, t in ipairs(due) do
    -- A small tolerance: a sum of frame steps lands just below a whole number of seconds.
    if t.deadline <= clock + 1e-6 then resume(t) else schedule(t, "seconds", t.deadline - clock) end
  end
  for _, t in ipairs(take("task")) do
    if t.other.alive then schedule(t, "task", t.other) else resume(t) end
  end
  for _, t in ipairs(take("predicate")) do
    if t.alive then check(t) end
  end
end
function Task.OnFixedUpdate() for _, t in ipairs(take("fixed")) do resume(t) end end
function Task.OnEndOfFrame() for _, t in ipairs(take("endframe")) do resume(t) end end

_G.Task = Task
return Task
