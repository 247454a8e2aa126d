-- The game's own exit dialog, asked for by the SDK bridge when the platform has none (the desktop
-- channel "none"). The demo has no dialog: it logs and quits.
PlatformSdk = {}

function PlatformSdk.ExitPanel()
  Trace("PlatformSdk.ExitPanel")
  Application.Quit()
end
