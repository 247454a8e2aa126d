-- The demo's UI test: clicks through the main panel as a player would and checks what the panel's
-- script did. Run it with `qvclient ... --run-script demo/tests/ui_test.lua`; the client quits with
-- status 0 when every check held and 1 when one failed, the test broke or the panel never showed.
local Session = require("Logic.Session")
Session.autoplay = false  -- the test plays the panel instead of the scripted session

local S = InputSimulator
local failures = 0

local function check(ok, what)
  if ok then
    Debug.Log("[ui_test] ok: " .. what)
  else
    failures = failures + 1
    Debug.LogError("[ui_test] FAILED: " .. what)
  end
end

-- Plays one gesture and waits until every handler it reaches has run.
local function play(gesture, ...)
  gesture(...)
  WaitUntil(S.IsIdle)
end

-- Waits for `ready()`, at most `frames` frames; false when it timed out.
local function waitFor(ready, frames)
  local n = 0
  WaitUntil(function()
    n = n + 1
    return ready() or n > frames
  end)
  return ready() and true or false
end

local function child(path) return Util.Child(MainPanel.go, path) end

local function run()
  -- The panel takes the pointer once the loading screen in front of it has closed.
  local shown = waitFor(function() return Session.started end, 1200)
  check(shown, "the main panel shows")
  if not shown then return end

  play(S.Click, MainPanel.buttons.hello)
  check(MainPanel.clicks == 1, "the hello button counts a click")
  check(MainPanel.label.text == "你好！第 1 次", "the hello button greets: " .. MainPanel.label.text)

  -- Its label lets the pointer through: a player taps the box.
  play(S.Click, child("ToggleMusic/Background"))
  check(not MainPanel.toggle.isOn, "the toggle turns the music off")
  check(child("ToggleMusic/Label"):GetComponent("Text").text == "背景音乐：关", "the toggle's label follows")

  -- From the slider's middle far past its right end: the value stops at the maximum.
  local from = S.ScreenPointOf(child("SliderVolume"))
  play(S.Drag, from, Vector2.New(from.x + 2000, from.y), 5)
  check(MainPanel.slider.value == 100, "the slider reaches its maximum: " .. MainPanel.slider.value)
  check(child("VolumeText"):GetComponent("Text").text == "音量 100", "the volume label follows")

  play(S.Click, child("InputName"))
  check(MainPanel.nameField.isFocused, "a click focuses the name field")
  play(S.Type, "小明\n")
  check(MainPanel.nameField.text == "小明", "the name field holds the typed name")
  check(MainPanel.label.text == "你好，小明", "the panel greets the name: " .. MainPanel.label.text)
  check(not MainPanel.nameField.isFocused, "return ends the edit")
end

StartCoroutine(function()
  local ok, err = xpcall(run, debug.traceback)
  check(ok, "the test ran to its end" .. (ok and "" or (": " .. tostring(err))))
  Debug.Log("[ui_test] " .. (failures == 0 and "passed" or (failures .. " check(s) failed")))
  Application.Quit(failures == 0 and 0 or 1)
end)
