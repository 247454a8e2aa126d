-- The demo's effects test: presses the burst button, flips the bloom toggle and opens the chat screen
-- through the black transition, as the scripted session does, and saves the frames a person would
-- look at into the persistent folder: "fx_before.png", "fx_burst.png" (sparks over the button) and
-- "fx_after.png" (once the burst is back in its pool), "bloom_off.png" and "bloom_on.png",
-- "stream_a.png" and "stream_b.png" a quarter second apart, "black.png" (the moment the transition is
-- fully black) and "chat.png" (once it has lifted); FX_TEST_SHOTS names a folder that gets a copy. Logs
-- where the caller should look. Quits with status 0 when every check held, 1 otherwise.
local Session = require("Logic.Session")
Session.autoplay = false

local failures = 0

local function check(ok, what)
  if ok then
    Debug.Log("[fx_test] ok: " .. what)
  else
    failures = failures + 1
    Debug.LogError("[fx_test] FAILED: " .. what)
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

-- The frame as drawn at the end of this one, as a PNG file.
local function save(name)
  WaitForEndOfFrame()
  local shot = ScreenCapture.CaptureScreenshotAsTexture()
  local png = shot:EncodeToPNG()
  for _, dir in ipairs({ Application.persistentDataPath, os.getenv("FX_TEST_SHOTS") }) do
    local f = assert(io.open(dir .. "/" .. name, "wb"))
    f:write(png)
    f:close()
  end
end

local function screenPoint(go)
  local p = InputSimulator.ScreenPointOf(go)
  return math.floor(p.x + 0.5), math.floor(p.y + 0.5)
end

local function idleBursts()
  local pool = LuaHelper.GetPoolManager():GetPool("fx_burst")
  return pool and #pool.availableObjStack or 0
end

local function run()
  check(waitFor(function() return Session.started end, 1200), "the game started")
  -- The frame-rate counter is drawn over everything, the black screen included; it is no part of
  -- the game's picture.
  local fps = GameObject.Find("GameManager"):GetComponent("ShowFPS")
  if fps then fps.enabled = false end
  local lb = MainPanel.behaviour

  -- The burst comes from its pool, plays over the button and goes back by itself.
  Yield()  -- the loading screen goes at the end of the frame that started the session
  save("fx_before.png")
  lb:PCall(MainPanel.buttons.burst)
  check(idleBursts() == 0, "the burst is out of its pool")
  for _ = 1, 6 do Yield() end
  save("fx_burst.png")
  Trace("FxTest.BurstAt", screenPoint(MainPanel.buttons.burst))
  check(waitFor(function() return idleBursts() == 1 end, 120), "the burst went back to its pool")
  save("fx_after.png")
  -- Out a second time it comes back too (its delayDestroy forgot the pool; the script returns it).
  lb:PCall(MainPanel.buttons.burst)
  check(idleBursts() == 0, "the same burst is out again")
  check(waitFor(function() return idleBursts() == 1 end, 120), "the burst went back to its pool again")

  -- The bloom toggle switches the backdrop camera's bloom.
  save("bloom_off.png")
  MainPanel.bloomToggle.isOn = true
  check(Backdrop.bloom.enabled, "the toggle turned the bloom on")
  save("bloom_on.png")
  Trace("FxTest.Sun", Backdrop.ScreenPointOf(Backdrop.sun))
  MainPanel.bloomToggle.isOn = false
  check(not Backdrop.bloom.enabled, "the toggle turned the bloom off")

  -- The stream's stripes scroll.
  Trace("FxTest.Stream", Backdrop.ScreenPointOf(Backdrop.stream))
  save("stream_a.png")
  WaitForSeconds(0.25)
  save("stream_b.png")

  -- To the chat screen behind the black screen.
  local black = false
  MainPanel.OpenChat(function()
    StartCoroutine(function()
      save("black.png")
      black = true
    end)
  end)
  check(waitFor(function() return black end, 120), "the screen went black")
  check(ChatPanel.go ~= nil, "the chat screen opened behind it")
  check(waitFor(function() return not Transition.go.activeSelf end, 120), "the black screen lifted")
  save("chat.png")
end

StartCoroutine(function()
  local ok, err = xpcall(run, debug.traceback)
  check(ok, "the test ran to its end" .. (ok and "" or (": " .. tostring(err))))
  Debug.Log("[fx_test] " .. (failures == 0 and "passed" or (failures .. " check(s) failed")))
  WaitForEndOfFrame()
  Application.Quit(failures == 0 and 0 or 1)
end)
