-- The black transition between the demo's screens: a QiePing cloned from "ui_main" at start, which
-- puts itself under the UI manager's fixed root, above the panels. Its child "heiping/heiping" is a
-- full-screen black image whose animator fades it in ("heiping") and out ("heiping2").
Transition = {}

function Transition.Open(done)
  QvAssetCacheMgr.Instance:LoadGameObject("ui_main", "QiePing", function(template)
    Trace("Transition.Loaded", template)
    if template then
      Transition.go = Object.Instantiate(template)
      Transition.go.name = "QiePing"
    else
      Debug.LogError("[demo] the template QiePing is missing from ui_main")
    end
    if done then done() end
  end)
end

-- Darkens the screen; `onBlack()` runs once it is fully black, and the screen stays black until Lift.
function Transition.Black(onBlack) QiePing.playAnim1(onBlack) end

-- Lifts the black screen; `onGone()` runs once it is gone.
function Transition.Lift(onGone) QiePing.playAnim2(onGone) end

return Transition
