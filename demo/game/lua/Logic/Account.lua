-- The platform SDK's callbacks about the account, advertising and play-time limits. On the desktop
-- the SDK never calls them; they log what they receive so a device run shows the same flow.
Account = {}

function Account.LoginSucc(...) Trace("Account.LoginSucc", ...) end
function Account.LoginFail(...) Trace("Account.LoginFail", ...) end
function Account.LogoutSucc(...) Trace("Account.LogoutSucc", ...) end
function Account.AntiExecute(...) Trace("Account.AntiExecute", ...) end
function Account.AntiFail(...) Trace("Account.AntiFail", ...) end
function Account.AntiState(...) Trace("Account.AntiState", ...) end
function Account.HyperlinkListener(...) Trace("Account.HyperlinkListener", ...) end
for _, name in ipairs({"PlayVideoAdSuccess", "PlayVideoError", "PlayVideoAdClose", "PlayVideoAdShow",
                       "PlayVideoAdShowFail"}) do
  Account[name] = function(...) Trace("Account." .. name, ...) end
end
