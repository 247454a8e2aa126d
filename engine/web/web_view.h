// WebView: an embedded web page over the screen. It loads an address through the URL reader (http(s),
// file, jar:file), lays the page out and draws it with HtmlPage into its frame, scrolls (wheel and drag)
// and follows links; a link with the message scheme does not navigate but raises OnMessageReceived, and
// one the URL reader cannot read (mailto:, javascript:) is logged and ignored.
//
// Message scheme: `messageScheme`, process-wide, "qvmsg" by default ("qvmsg://submit?score=5&done=1"
// gives path "submit" and the arguments score=5, done=1; web_message.h has the decoding rules).
//
// Events, delivered on the main thread from the frame loop:
//   OnPageFinished(status, url)  each load: the HTTP status (200 for a file that was read, 404 for one
//                                that was not, 0 when no server answered); a failed load shows a short
//                                error page and still reports here
//   OnMessageReceived(message)   a message link was clicked
//   OnShouldClose(answer)        the toolbar's close button or the back key (escape) with no page to go
//                                back to asks to close; listeners may set `answer` to false; when it stays
//                                true the component destroys itself
// Listeners may destroy the component (or its object); destruction happens at the frame's end.
//
// Drawing: the page is a texture on an overlay canvas of its own, above every other canvas, shown only
// between Show and Hide. Frame: screen pixels, x from the left and y from the top edge. Show/Hide may
// fade and slide from an edge over `duration` seconds of the Player's unscaled clock. The toolbar (Back,
// Close) is a 40-pixel strip at the top or bottom of the frame; Back appears once there is a page to go
// back to and the back button is enabled.
//
// What the page cannot do: run scripts (they are ignored), use form controls (drawn as static boxes,
// not editable or submittable), or load web fonts; such a page still shows its static content.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/io/url_request.h"
#include "engine/math/math.h"
#include "engine/ui/listener_list.h"
#include "engine/web/html_page.h"
#include "engine/web/web_message.h"

namespace engine {

class GameObject;
class WebViewSurface;

enum class WebViewTransitionEdge { None = 0, Top = 1, Left = 2, Bottom = 3, Right = 4 };
enum class WebViewToolbarPosition { Top = 0, Bottom = 1 };

class WebView : public Behaviour {
 public:
  static inline std::string messageScheme = "qvmsg";
  static constexpr int kToolbarHeight = 40;
  static constexpr int kSortingOrder = 32000;  // above every canvas the game makes

  ListenerList<int, const std::string&> OnPageFinished;
  ListenerList<const WebViewMessage&> OnMessageReceived;
  ListenerList<bool&> OnShouldClose;

  // Starts loading; the current page stays until the new one arrives.
  void Load(const std::string& url);
  void Reload();
  bool CanGoBack() const { return history_.size() > 1; }
  void GoBack();

  // x, y from the screen's top-left corner; width and height at least 0.
  void set_frame(Rect frame);
  Rect frame() const { return frame_; }
  void SetBackButtonEnabled(bool enabled);
  bool backButtonEnabled() const { return backButton_; }
  // `adjustInset` is accepted for callers written for phones; the page area is always below/above it.
  void SetShowToolbar(bool show, bool animated = false, bool onTop = true, bool adjustInset = false);
  bool toolbarShown() const { return toolbar_; }

  void Show(bool fade = false, WebViewTransitionEdge edge = WebViewTransitionEdge::None, float duration = 0.4f);
  void Hide(bool fade = false, WebViewTransitionEdge edge = WebViewTransitionEdge::None, float duration = 0.4f);
  bool isShown() const { return shown_; }
  // 0 hidden .. 1 fully in place; between while a transition runs.
  float showProgress() const { return progress_; }

  // Asks the listeners and closes when they agree, as the close button does.
  void RequestClose();
  // Hides the page at once and destroys the component at the frame's end; from now on it takes no input
  // and raises no event.
  void Close();
  bool isClosed() const { return closed_; }

  const std::string& url() const { return url_; }
  bool isLoading() const { return request_ != nullptr || !resources_.empty(); }
  int scrollY() const { return scrollY_; }
  void ScrollBy(int dy);
  // The page area's size (the frame without the toolbar).
  int pageWidth() const;
  int pageHeight() const;
  HtmlPage& page() { return page_; }
  // The frame's pixels as drawn (page and toolbar), drawn now when anything changed.
  const FrameBuffer& Pixels();

  // Input on the frame at a screen point (y up, as pointer events give it).
  void ClickAt(Vector2 screenPoint);

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  friend class WebViewSurface;
  struct Resource {
    std::string url;
    bool css = false;
    std::unique_ptr<UrlRequest> request;
  };
  void Navigate(const std::string& url, bool pushHistory);
  void OnLoaded();
  void FetchResources();
  void OnResource(Resource& r);
  void FinishPage();
  void Redraw();
  void Place();
  void EnsureOverlay();
  void Link(const std::string& url);

  HtmlPage page_;
  std::string url_, pendingUrl_;
  bool pendingPush_ = true;
  int status_ = 0;
  std::vector<std::string> history_;
  std::unique_ptr<UrlRequest> request_;
  std::vector<Resource> resources_;
  bool finishPending_ = false;
  Rect frame_;
  bool backButton_ = false, toolbar_ = false, toolbarTop_ = true;
  bool shown_ = false, closed_ = false;
  float progress_ = 0, target_ = 0, duration_ = 0;
  bool fade_ = false;
  WebViewTransitionEdge edge_ = WebViewTransitionEdge::None;
  int scrollY_ = 0;
  bool dirty_ = true;
  FrameBuffer pixels_, pageFb_;
  Ref<GameObject> overlay_;
  Ref<WebViewSurface> surface_;
};

}  // namespace engine
