-- The scripted session: after start-up the demo presses its own widgets as a player would, a step
-- every `STEP` seconds, then leaves through the SDK's exit path (on the desktop that is the game's
-- own exit panel, which quits): stars and a spark burst from their pools, the bloom toggle on and
-- off. Near the end it answers the questionnaire page; its last steps open the chat screen through
-- the black transition and tap its link. A clock label
-- ticks at the timer manager's interval meanwhile.
local Session = {}

-- A UI test run (qvclient --run-script) plays the panel itself: it clears this before the session starts.
Session.autoplay = true
-- Set when the session starts: the loading screen has closed and the panel takes the pointer.
Session.started = false

local STEP = 0.6

local function timerInterval()
  local host = GameObject.Find("GameManager")
  local timers = host and host:GetComponent("TimerManager")
  return timers and timers.Interval or 1
end

local function startClock()
  local interval = timerInterval()
  Trace("Session.Clock", interval)
  StartCoroutine(function()
    local seconds = 0
    while MainPanel.go do
      WaitForSeconds(interval)
      seconds = seconds + interval
      MainPanel.SetClock(seconds)
    end
  end)
end

local function steps(panel)
  local lb = panel.behaviour
  return {
    function() lb:PCall(panel.buttons.hello) end,
    function() lb:PCall(panel.buttons.hello) end,
    function() lb:PCall(panel.buttons.sound) end,
    function() lb:PCall(panel.buttons.star) end,
    function() lb:PCall(panel.buttons.star) end,
    function() lb:PCall(panel.buttons.star) end,
    function() lb:PCall(panel.buttons.star) end,  -- the fourth reuses a star given back to the pool
    function() lb:PCall(panel.buttons.burst) end,  -- the burst gives itself back to its pool
    function() panel.bloomToggle.isOn = true end,
    function() panel.bloomToggle.isOn = false end,
    function() panel.toggle.isOn = false end,
    function() panel.slider.value = 80 end,
    function() lb:PCall(panel.buttons.hello) end,
    function() WenJuanPanel.Open() end,
    function() WenJuanPanel.Submit() end,  -- the page's answer reaches WenJuanPanel.OnWebViewClose
    function() BattlePanel.Pick("Goblin") end,  -- a click on the battle scene, in choose mode
    function()  -- through the black transition, which holds the pointer until it has lifted
      MainPanel.OpenChat()
      WaitUntil(function() return MainPanel.chatShown end)
      ChatPanel.TapLink()  -- before its typewriter ends; the chat screen stays up to the last frame
    end,
  }
end

function Session.Start(panel)
  Trace("Session.Start", Session.autoplay)
  Session.started = true
  startClock()
  if not Session.autoplay then return end
  StartCoroutine(function()
    for i, step in ipairs(steps(panel)) do
      WaitForSeconds(STEP)
      Trace("Session.Step", i)
      step()
    end
    WaitForSeconds(STEP * 2)
    Trace("Session.End")
    SDKManager.Exit()
  end)
end

return Session
