-- The demo's chat screen: chat lines with item, gear and emoji pictures (ChatLinkText, sprites from
-- the bundles "tex_item", "tex_arm" and "tex_emoji"), a link that wraps over two lines
-- (HyperlinkText; its HyperlinkTextClick calls Account.HyperlinkListener) and a system line typed
-- by a TypewriterEffect. Loaded from "ui_main" and shown over the main panel.
ChatPanel = {}

-- The typewriter's end, called by the effect on the line it typed.
CsCall = CsCall or {}
function CsCall.WriterEnd(...) Trace("CsCall.WriterEnd", ...) end

local function child(path) return Util.Child(ChatPanel.go, path) end

local function screenPoint(go)
  local p = InputSimulator.ScreenPointOf(go)
  return math.floor(p.x + 0.5), math.floor(p.y + 0.5)
end

-- Loads and shows the panel; `onReady(panel)` runs once it shows.
function ChatPanel.Open(onReady)
  QvAssetCacheMgr.Instance:LoadGameObject("ui_main", "ChatPanel", function(template)
    Trace("ChatPanel.Loaded", template)
    if not template then
      Debug.LogError("[demo] the template ChatPanel is missing from ui_main")
      return
    end
    local go = Object.Instantiate(template)
    go.name = "ChatPanel"
    go.transform:SetParent(LuaHelper.GetUIManager():getSubRoot("UINormalRoot"), false)
    ChatPanel.go = go
    child("LineTyped"):SendMessage("StartEffect")
    if onReady then onReady(ChatPanel) end
  end)
end

-- Taps the link's second line, as a player would: the link's click reaches Account.HyperlinkListener.
-- Logs where the first item picture and both link lines are on the screen (bottom-up pixels).
function ChatPanel.TapLink()
  local icon = child("LineItem").transform:GetChild(0).gameObject
  local ix, iy = screenPoint(icon)
  local ax, ay = screenPoint(child("LineLink/TapLine1"))
  local bx, by = screenPoint(child("LineLink/TapLine2"))
  Trace("ChatPanel.Points", ix, iy, ax, ay, bx, by)
  InputSimulator.Click(child("LineLink/TapLine2"))
end
