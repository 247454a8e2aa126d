/*
 * Runs a web page from opening to answer. OpenUrl picks or adds a view, subscribes to its events
 * and starts loading; the page appears only when OnPageFinished fires. A page message or a close
 * request then ends in CloseWebView followed by one script call carrying the result.
 */
#include "ui/web_view_manager.h"

#include "data/qv_util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/lua/lua_value.h"
#include "engine/platform/application.h"
#include "shell/script/lua_manager.h"

namespace {

// Replaces only the first occurrence of each marker; a pattern without {1} leaves the second
// argument unused.
std::string Format(std::string_view pattern, const std::string& a, const std::string& b = {}) {
  std::string out(pattern);
  if (size_t p = out.find("{0}"); p != std::string::npos) out.replace(p, 3, a);
  if (size_t p = out.find("{1}"); p != std::string::npos) out.replace(p, 3, b);
  return out;
}

}  // namespace

std::string WebViewManager::DefaultUrl() {
  if (!defaultUrl.empty()) return defaultUrl;
  return QvUtil::GetUpdateUrl() + kDefaultPage;
}

std::string WebViewManager::AnswerText(const std::vector<std::pair<std::string, std::string>>& args) {
  std::string text;
  // Each pair ends with its own "&", the last one included: (q, a&b) and (n, 1) give
  // "q=a%26b&n=1&".
  for (const auto& [k, v] : args) text += engine::PercentEncode(k, "&=") + "=" + engine::PercentEncode(v, "&=") + "&";
  return text;
}

void WebViewManager::OpenUrl() {
  engine::Log::Info("WebViewManager OpenUrl");
  std::string address = url.empty() ? DefaultUrl() : url;
  engine::WebView* w = nullptr;
  // A closed view can still be attached to the object, so it is skipped and a new one added if no
  // open view is left.
  for (engine::WebView* c : GetComponents<engine::WebView>()) {
    if (!c->isClosed()) {
      w = c;
      break;
    }
  }
  if (!w) w = gameObject()->AddComponent<engine::WebView>();
  _webView = w;
  Subscribe(w);
  w->SetBackButtonEnabled(true);
  w->SetShowToolbar(true, false, true, false);
  int sw = engine::Screen::width(), sh = engine::Screen::height();
  // Integer division comes before the cast: on 1080 by 2401 the frame starts at 600, is 1200 high
  // and spans the full width.
  w->set_frame(engine::Rect(0, static_cast<float>(sh / 4), static_cast<float>(sw), static_cast<float>(sh / 2)));
  engine::Log::Info("_webView.Load");
  w->Load(address);
}

void WebViewManager::Subscribe(engine::WebView* w) {
  // Once per component: a second OpenUrl on an open page must not run the close path twice.
  if (subscribed_ == w) return;
  subscribed_ = w;
  // The listeners test this reference first, so a page event arriving after the component is gone
  // does nothing.
  engine::Ref<WebViewManager> self(this);
  w->OnPageFinished.AddListener([self](int status, const std::string& address) {
    if (self) self->OnPageFinished(status, address);
  });
  w->OnMessageReceived.AddListener([self](const engine::WebViewMessage& m) {
    if (self) self->OnMessageReceived(m);
  });
  w->OnShouldClose.AddListener([self](bool& answer) {
    if (self) self->OnShouldClose(answer);
  });
}

void WebViewManager::OnPageFinished(int status, const std::string& address) {
  engine::Log::Info(Format("_webView_OnPageFinished {0}:{1}", std::to_string(status), address));
  // CloseWebView empties _webView, so a load that finishes after closing does not bring the page
  // back.
  if (engine::WebView* w = _webView.get()) w->Show(false, engine::WebViewTransitionEdge::None, 0.4f);
}

void WebViewManager::OnShouldClose(bool& answer) {
  engine::Log::Info("_webView_OnShouldClose");
  CloseWebView();
  CallScriptMethod("WenJuanPanel", "OnWebViewClose", {engine::LuaValue(std::string("close"))});
  answer = true;
}

void WebViewManager::OnMessageReceived(const engine::WebViewMessage& m) {
  engine::Log::Info("_webView_OnMessageReceived");
  engine::Log::Info(m.rawMessage + "," + m.path + "," + m.scheme);
  for (const auto& [k, v] : m.args) engine::Log::Info(Format("key:{0} value:{1}", k, v));
  std::string text = AnswerText(m.args);
  engine::Log::Info(Format("msg:{0}", text));
  // Closing comes before the script call, so _webView is already empty if the script opens another
  // page from there.
  CloseWebView();
  CallScriptMethod("WenJuanPanel", "OnWebViewClose", {engine::LuaValue(text)});
}

void WebViewManager::CloseWebView() {
  if (engine::WebView* w = _webView.get()) w->Close();
  _webView = nullptr;
}
