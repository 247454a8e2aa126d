-- The network front's script side. The demo talks to no game server; it records each call the
-- framework makes.
Network = {}

function Network.Start(...) Trace("Network.Start", ...) end
function Network.Unload(...) Trace("Network.Unload", ...) end
-- The application quits.
function Network.kickout(...) Trace("Network.kickout", ...) end
-- Focus came back / went away.
function Network.FocusCheckNet(...) Trace("Network.FocusCheckNet", ...) end
function Network.BackKickoutNet(...) Trace("Network.BackKickoutNet", ...) end
