/*
 * Exposes WebView to Lua by binding its members directly, with small free functions where a member
 * has default arguments or is static.
 */
#include "engine/web/lua/web_lua.h"

#include "engine/lua/lua_class.h"
#include "engine/web/web_view.h"

namespace engine {
namespace {

void ShowNow(WebView& w) { w.Show(); }
// Scripts may pick a fade and its duration but no slide, as the edge is fixed to None.
void ShowFaded(WebView& w, bool fade, float duration) { w.Show(fade, WebViewTransitionEdge::None, duration); }
void HideNow(WebView& w) { w.Hide(); }
std::string Scheme() { return WebView::messageScheme; }
void SetScheme(std::string s) { WebView::messageScheme = std::move(s); }

}  // namespace

void RegisterWebBindings(LuaState& lua) {
  using W = WebView;
  LuaClass<W>(lua, "WebView")
      .Base<Behaviour>()
      .Property<&W::url>("url")
      .Property<&W::isShown>("isShown")
      .Property<&W::isLoading>("isLoading")
      .StaticProperty<&Scheme, &SetScheme>("messageScheme")
      .Method<&W::Load>("Load")
      .Method<&W::Reload>("Reload")
      .Method<&W::CanGoBack>("CanGoBack")
      .Method<&W::GoBack>("GoBack")
      .Method<&ShowNow, &ShowFaded>("Show")
      .Method<&HideNow>("Hide")
      .Method<&W::Close>("Close");
}

}  // namespace engine
