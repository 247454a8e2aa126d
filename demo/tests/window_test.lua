-- Run with `qvclient --window`: the player, not the scripted session, plays the panel. Logs where the
-- hello button and the name field are on the screen, and the root canvas's scaling, each time the
-- screen's size or the scale changes, so a test driving the window knows where to click.
local Session = require("Logic.Session")
Session.autoplay = false

local function point(name)
  local p = InputSimulator.ScreenPointOf(Util.Child(MainPanel.go, name))
  return string.format("%d,%d", math.floor(p.x + 0.5), math.floor(p.y + 0.5))
end

StartCoroutine(function()
  WaitUntil(function() return Session.started end)
  local root = MainPanel.go.transform.root
  local canvas, scaler = root.gameObject:GetComponent("Canvas"), root.gameObject:GetComponent("CanvasScaler")
  local seen = ""
  while true do
    local now = string.format("%d,%d,%.4f", Screen.width, Screen.height, canvas.scaleFactor)
    if now ~= seen then
      seen = now
      Debug.Log(string.format("[window_test] screen %d %d scale %.4f reference %d %d match %.2f hello %s name %s",
        Screen.width, Screen.height, canvas.scaleFactor, scaler.referenceResolution.x, scaler.referenceResolution.y,
        scaler.matchWidthOrHeight, point("BtnHello"), point("InputName")))
    end
    Yield()
  end
end)
