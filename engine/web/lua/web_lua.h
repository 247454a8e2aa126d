// Script bindings of the web view: WebView (Load, Reload, GoBack, CanGoBack, Show, Hide, Close, url,
// isShown, isLoading, messageScheme) for scripts that drive a page themselves. Register after the UI
// bindings.
#pragma once

namespace engine {

class LuaState;

void RegisterWebBindings(LuaState& lua);

}  // namespace engine
