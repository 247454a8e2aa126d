// WebViewManager: opens the questionnaire page over the middle half of the screen and hands the page's
// answer to the script function WenJuanPanel.OnWebViewClose.
//
// OpenUrl takes the web view on its own object (adding one when there is none or only a closing one),
// subscribes to it once, and loads `url`, or DefaultUrl() when `url` is empty. The page's message
// closes it and gives the script the message's arguments as "k1=v1&k2=v2&" (empty for none); the close
// button and the back key close it and give "close".
//
// Keys and values come from the page, so "&", "=" and "%" inside them are percent-encoded in the
// answer: a value cannot forge fields of its own. Other text is passed as the page sent it.
//
// Setting: `defaultUrl`, process-wide; empty (the default) means the update server's base address
// followed by kDefaultPage, which the update server ships beside its control files. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/web/web_view.h"

class WebViewManager : public engine::Behaviour {
 public:
  static constexpr const char* kDefaultPage = "wenjuan.html";
  static inline std::string defaultUrl;
  static std::string DefaultUrl();

  std::string url;
  engine::Ref<engine::WebView> _webView;

  void OpenUrl();

  // The answer text for a message's arguments, in their order.
  static std::string AnswerText(const std::vector<std::pair<std::string, std::string>>& args);

 private:
  void Subscribe(engine::WebView* w);
  void OnPageFinished(int status, const std::string& address);
  void OnMessageReceived(const engine::WebViewMessage& message);
  void OnShouldClose(bool& answer);
  void CloseWebView();

  engine::Ref<engine::WebView> subscribed_;
};
