-- The demo's entry point: the script host runs this file, then Main(). The logic files
-- (Logic/Network, Logic/Game, Logic/Account) run after it, so everything they call back into is
-- loaded here first.
require("Common.Trace")
require("Common.PlatformSdk")
require("Logic.PlayerManager")
require("UI.Main.MainPanel")
require("UI.Main.ChatPanel")
require("UI.Main.WenJuanPanel")
require("UI.Main.BattlePanel")
require("UI.Main.CreatePanel")
require("UI.Main.Backdrop")
require("UI.Main.Transition")

function Main()
  Trace("Main", Util.platform(), Application.version)
end
