-- The questionnaire: a page of the update server (wenjuan.html, the default address) shown by a
-- WebViewManager over the middle of the screen; its answer comes back in OnWebViewClose.
WenJuanPanel = {}

-- The Submit link's place on the page (wenjuan.html) and the web view's toolbar height.
local SUBMIT_X, SUBMIT_Y, TOOLBAR = 60, 120, 40

function WenJuanPanel.Open()
  Trace("WenJuanPanel.Open")
  WenJuanPanel.go = GameObject.New("WenJuan")
  WenJuanPanel.manager = WenJuanPanel.go:AddComponent("WebViewManager")
  WenJuanPanel.manager:OpenUrl()
end

-- Waits for the page to show, then taps Submit as a player would. The page comes over the network in
-- real time while frames on the virtual clock take microseconds, so it waits by frames, not seconds,
-- and runs inside the session's own coroutine, which goes on once the tap is made.
function WenJuanPanel.Submit()
  local view = WenJuanPanel.go:GetComponent("WebView")
  for _ = 1, 2000000 do
    if view == nil or not IsAlive(view) or view.isShown then break end
    Yield()
  end
  if view == nil or not IsAlive(view) or not view.isShown then
    Trace("WenJuanPanel.NotShown")
    return
  end
  local top = math.floor(Screen.height / 4) + TOOLBAR + SUBMIT_Y
  Trace("WenJuanPanel.Submit", SUBMIT_X, top)
  InputSimulator.Click(Vector2.New(SUBMIT_X, Screen.height - top))
end

function WenJuanPanel.OnWebViewClose(answer)
  Trace("WenJuanPanel.OnWebViewClose", answer)
  WenJuanPanel.answer = answer
end

return WenJuanPanel
