-- The demo's battle: a small scene of enemies with colliders on layer 9 (BattleScene from "ui_main")
-- and a camera of its own for picking. BattlePanel.Pick switches choose mode on and clicks the goblin as
-- a player would; the input manager casts the ray and calls BattlePanel.SelectEnemy with what it hit.
-- The camera stays disabled: it only turns screen points into rays, it draws nothing.
BattlePanel = {}

function BattlePanel.SelectEnemy(name)
  Trace("BattlePanel.SelectEnemy", name)
  BattlePanel.picked = name
  LuaHelper.GetUIManager():BattleStart(false)
  if BattlePanel.go then
    Object.Destroy(BattlePanel.go)
    BattlePanel.go = nil
  end
end

function BattlePanel.Pick(target)
  target = target or "Goblin"
  QvAssetCacheMgr.Instance:LoadGameObject("ui_main", "BattleScene", function(template)
    if not template then
      Debug.LogError("[demo] the template BattleScene is missing from ui_main")
      return
    end
    local go = Object.Instantiate(template)
    go.name = "BattleScene"
    BattlePanel.go = go
    local camera = go.transform:Find("BattleCamera").gameObject
    QvUtil.SetBattleCamera(camera)
    LuaHelper.GetUIManager():BattleStart(true)
    local p = camera:GetComponent("Camera"):WorldToScreenPoint(go.transform:Find(target).position)
    local x, y = math.floor(p.x + 0.5), math.floor(p.y + 0.5)
    Trace("BattlePanel.Pick", target, x, y)
    InputSimulator.Click(Vector2.New(x, y))
  end)
end
