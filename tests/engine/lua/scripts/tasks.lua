-- Script tasks driven by hand through EngineLoop (the looper does this from the frame loop).
local T = {}

local function frame(dt)
  EngineLoop.FixedUpdate(0.02)
  EngineLoop.Update(dt or 0.1, dt or 0.1)
  EngineLoop.LateUpdate()
  EngineLoop.EndOfFrame()
end

function T.start_runs_to_the_first_wait()
  local steps = {}
  local task = StartCoroutine(function(a)
    steps[#steps + 1] = a
    Yield()
    steps[#steps + 1] = "after"
  end, "now")
  assert(table.concat(steps, ",") == "now")
  assert(Task.IsRunning(task))
  frame()
  assert(table.concat(steps, ",") == "now,after")
  assert(not Task.IsRunning(task))
end

function T.wait_for_seconds_counts_frame_time()
  local done = false
  StartCoroutine(function() WaitForSeconds(1); done = true end)
  for _ = 1, 9 do frame(0.1) end
  assert(not done, "resumed early")
  frame(0.1)
  assert(done, "not resumed after ten frames of 0.1 s")
end

function T.waits_resume_at_their_stage()
  local log = {}
  StartCoroutine(function() WaitForFixedUpdate(); log[#log + 1] = "fixed" end)
  StartCoroutine(function() WaitForEndOfFrame(); log[#log + 1] = "end" end)
  StartCoroutine(function() Yield(); log[#log + 1] = "frame" end)
  frame()
  assert(table.concat(log, ",") == "fixed,frame,end", table.concat(log, ","))
end

function T.wait_started_during_a_pass_waits_for_the_next()
  local n = 0
  StartCoroutine(function()
    while true do
      n = n + 1
      Yield()
    end
  end)
  frame()
  frame()
  assert(n == 3, n)
  Task.StopAll()
end

function T.stop_ends_a_task()
  local n = 0
  local task = StartCoroutine(function() while true do n = n + 1; Yield() end end)
  frame()
  StopCoroutine(task)
  frame()
  frame()
  assert(n == 2 and not Task.IsRunning(task))
end

function T.yield_on_a_task_waits_for_it()
  local order = {}
  local inner = StartCoroutine(function() WaitForSeconds(0.3); order[#order + 1] = "inner" end)
  StartCoroutine(function() Yield(inner); order[#order + 1] = "outer" end)
  for _ = 1, 5 do frame(0.1) end
  assert(table.concat(order, ",") == "inner,outer", table.concat(order, ","))
end

function T.waits_outside_a_task_raise()
  for _, fn in ipairs({WaitForSeconds, WaitForFixedUpdate, WaitForEndOfFrame, Yield, WaitUntil}) do
    local ok, err = pcall(fn, 1)
    assert(not ok and tostring(err):find("must be called inside a script task"), tostring(err))
  end
end

function T.an_error_ends_only_that_task()
  local other = false
  local bad = StartCoroutine(function() Yield(); error("task broke") end)
  StartCoroutine(function() Yield(); Yield(); other = true end)
  frame()
  frame()
  assert(not Task.IsRunning(bad) and other)
end

-- The predicate is first checked on the next frame, even when it already holds.
function T.wait_until_resumes_once_the_predicate_holds()
  local ready, resumedAt, frames = true, nil, 0
  StartCoroutine(function() WaitUntil(function() return ready end); resumedAt = frames end)
  frames = 1
  frame()
  assert(resumedAt == 1, tostring(resumedAt))
  ready = false
  local task = StartCoroutine(function() WaitUntil(function() return ready end); resumedAt = frames end)
  for i = 2, 4 do
    frames = i
    frame()
  end
  assert(Task.IsRunning(task) and resumedAt == 1)
  ready = true
  frames = 5
  frame()
  assert(resumedAt == 5 and not Task.IsRunning(task))
end

function T.a_predicate_that_raises_ends_its_task()
  local task = StartCoroutine(function() WaitUntil(function() error("predicate broke") end) end)
  frame()
  assert(not Task.IsRunning(task))
end

return T
