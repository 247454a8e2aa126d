-- The demo's list test: opens the list screen, drags it up as a player would, and checks that the
-- 500 script-filled rows scrolled with only about a screenful of row views. Logs where a row's swatch
-- is on the screen and its colour, for the caller to find in the last frame. Quits with status 0
-- when every check held, 1 otherwise.
local Session = require("Logic.Session")
Session.autoplay = false
local ListPanel = require("UI.Main.ListPanel")

local S = InputSimulator
local failures = 0

local function check(ok, what)
  if ok then
    Debug.Log("[list_test] ok: " .. what)
  else
    failures = failures + 1
    Debug.LogError("[list_test] FAILED: " .. what)
  end
end

local function waitFor(ready, frames)
  local n = 0
  WaitUntil(function()
    n = n + 1
    return ready() or n > frames
  end)
  return ready() and true or false
end

local function run()
  check(waitFor(function() return Session.started end, 1200), "the game started")
  ListPanel.Open()
  local list = ListPanel.list
  local live = ListPanel.LiveRows()
  check(list.NumberOfCells == 500, "500 rows")
  check(live[1] == 0, "the list opens at the top")
  local screenful = math.floor(480 / 40) + 2
  check(#live <= screenful, "a screenful of views: " .. #live)

  -- Up across the list and let go: the content follows, coasts on and comes to rest.
  local from = S.ScreenPointOf(ListPanel.go)
  S.Drag(from, Vector2.New(from.x, from.y + 200), 10)
  WaitUntil(S.IsIdle)
  check(waitFor(function() return list.velocity.y == 0 end, 600), "the list comes to rest")
  live = ListPanel.LiveRows()
  check(live[1] > 0, "scrolled past the first rows: " .. tostring(live[1]))
  check(#live <= screenful, "still a screenful of views: " .. #live)
  -- The controller's first pass lays the list out 1440 tall, which makes the most views.
  check(list.CreatedCount <= 2 * screenful, "views reused: " .. list.CreatedCount .. " made")
  local ordered = true
  for k = 2, #live do ordered = ordered and live[k] == live[k - 1] + 1 end
  check(ordered, "rows in order")
  check(#ListPanel.filled < 100, "the script filled only rows it showed: " .. #ListPanel.filled)
  Trace("ListPanel.Rows", live[1], live[#live], list.CreatedCount, #ListPanel.filled)

  local mid = list:ActiveRowViews()[math.floor(#live / 2) + 1]
  local p = S.ScreenPointOf(Util.Child(mid.gameObject, "Swatch"))
  local c = ListPanel.ColorOf(mid.dataIndex)
  Trace("ListPanel.Swatch", mid.dataIndex, math.floor(p.x + 0.5), math.floor(p.y + 0.5),
        math.floor(c[1] * 255 + 0.5), math.floor(c[2] * 255 + 0.5), math.floor(c[3] * 255 + 0.5))
end

StartCoroutine(function()
  local ok, err = xpcall(run, debug.traceback)
  check(ok, "the test ran to its end" .. (ok and "" or (": " .. tostring(err))))
  Debug.Log("[list_test] " .. (failures == 0 and "passed" or (failures .. " check(s) failed")))
  WaitForEndOfFrame()
  Application.Quit(failures == 0 and 0 or 1)
end)
