/*
 * Shows a web page inside a frame on an overlay canvas and turns pointer input into scrolling,
 * toolbar presses and links. Navigate starts a request; Update polls it, hands the answer to the
 * page, then fetches stylesheets and images in rounds until none are missing and reports the page
 * as finished. Changes to what is seen set dirty_, and Place, run in LateUpdate, redraws when
 * needed and positions the overlay by the transition's progress. The overlay is an object of its
 * own, so it is rebuilt when lost and destroyed together with the view.
 */
#include "engine/web/web_view.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/rasterizer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// The page's picture on the overlay canvas; it hands the pointer to its web view.
class WebViewSurface : public Graphic, public IPointerClickHandler, public IScrollHandler, public IDragHandler {
 public:
  Ref<WebView> owner;
  std::shared_ptr<Texture2D> texture;

  std::shared_ptr<Texture2D> mainTexture() const override { return texture; }
  void OnPointerClick(PointerEventData& e) override {
    // A release that ends a drag is not a click; otherwise scrolling with the pointer on a link
    // would open it.
    if (WebView* w = owner.get(); w && !e.dragging) w->ClickAt(e.position);
  }
  void OnScroll(PointerEventData& e) override {
    // The sign flips because scrollY_ grows downwards: a wheel delta of -1 moves the page 40
    // pixels further down.
    if (WebView* w = owner.get()) w->ScrollBy(static_cast<int>(-e.scrollDelta.y * 40));
  }
  void OnDrag(PointerEventData& e) override {
    if (WebView* w = owner.get()) w->ScrollBy(static_cast<int>(e.delta.y));
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = color().ToColor32();
    // The top edge takes v = 1 because the texture's rows, copied from the frame buffer, run from
    // the bottom up.
    UIVertex q[4] = {{{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                     {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                     {{r.xMax(), r.yMin(), 0}, c, {1, 0}},
                     {{r.xMin(), r.yMin(), 0}, c, {0, 0}}};
    vh.AddQuad(q);
  }
};

namespace {

std::string ErrorPage(int status, const std::string& url, const std::string& error) {
  // The address and error text are escaped so that a "<" in them shows as a character instead of
  // starting a tag.
  auto escape = [](const std::string& s) {
    std::string o;
    for (char c : s) {
      if (c == '<')
        o += "&lt;";
      else if (c == '>')
        o += "&gt;";
      else if (c == '&')
        o += "&amp;";
      else
        o.push_back(c);
    }
    return o;
  };
  std::string head = status > 0 ? std::to_string(status) : "No answer";
  return "<html><body><h2>" + head + "</h2><p>" + escape(url) + "</p><p>" + escape(error) + "</p></body></html>";
}

// Takes each byte as one character, so labels must be ASCII. Positions come in measured from the
// top and are turned over with H - top, since the buffer's y runs upwards.
void DrawLabel(FrameBuffer& fb, GlyphSource& glyphs, const std::string& text, int x, int yTopDown, int size) {
  float H = static_cast<float>(fb.height());
  float pen = static_cast<float>(x);
  int baseline = yTopDown + static_cast<int>(glyphs.Ascent(size));
  for (char ch : text) {
    GlyphRef g = glyphs.Glyph(static_cast<char32_t>(ch), size, FontStyle::Bold);
    if (!g->coverage.empty()) {
      float x0 = pen + g->left, top = static_cast<float>(baseline - g->top);
      Vector2 q[4] = {
          {x0, H - top}, {x0 + g->width, H - top}, {x0 + g->width, H - top - g->height}, {x0, H - top - g->height}};
      QuadSource src;
      src.coverage = g->coverage.data();
      src.coverageWidth = g->width;
      src.coverageHeight = g->height;
      DrawQuad(fb, q, Color::white(), src);
    }
    // The pen moves on even for a glyph without coverage, such as a space.
    pen += g->advance;
  }
}

constexpr int kButtonWidth = 80;

}  // namespace

void WebView::Awake() { EnsureOverlay(); }

void WebView::EnsureOverlay() {
  // A scene load takes the overlay with it while this component may live on (DontDestroyOnLoad).
  if (overlay_ && surface_) return;
  // Reached when the surface is gone but its root is still there; the remainder must go before a
  // new pair is made.
  if (GameObject* old = overlay_.get()) Destroy(old);
  GameObject* root = GameObject::Create("WebView Overlay");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = kSortingOrder;
  root->AddComponent<CanvasGroup>();
  root->AddComponent<GraphicRaycaster>();
  GameObject* go = GameObject::Create("Page", root->transform());
  go->AddComponent<RectTransform>();
  auto* s = go->AddComponent<WebViewSurface>();
  s->owner = this;
  overlay_ = root;
  surface_ = s;
  // Stays inactive until Place finds something to show. The new surface has no texture yet, so
  // dirty_ forces a redraw to fill it.
  root->SetActive(false);
  dirty_ = true;
}

// The overlay is not a child of this component's object and would outlive it if not destroyed
// here.
void WebView::OnDestroy() {
  if (GameObject* o = overlay_.get()) Destroy(o);
  request_.reset();
  resources_.clear();
}

void WebView::Load(const std::string& url) { Navigate(url, true); }

void WebView::Reload() {
  if (!url_.empty()) Navigate(url_, false);
}

void WebView::GoBack() {
  if (!CanGoBack()) return;
  // The last entry is the current page, so dropping it leaves the previous one at the back. That
  // needs two entries, which CanGoBack has to ensure; the address is already listed and is not
  // pushed again.
  history_.pop_back();
  Navigate(history_.back(), false);
}

// The old page and url_ stay in place until OnLoaded. Replacing request_ and clearing resources_
// drops answers still on their way, so they cannot land in the next page.
void WebView::Navigate(const std::string& url, bool pushHistory) {
  if (closed_) return;
  resources_.clear();
  pendingUrl_ = url;
  pendingPush_ = pushHistory;
  request_ = std::make_unique<UrlRequest>(url);
}

// The order matters: a page without stylesheets or images to fetch is loaded and finished within
// the same call, as OnLoaded raises finishPending_ before it is tested below.
void WebView::Update() {
  if (closed_) return;
  if (request_ && request_->isDone()) OnLoaded();
  bool waiting = false;
  for (Resource& r : resources_) {
    // OnResource moves the request out, so an entry with a null request has been answered.
    if (r.request && r.request->isDone()) OnResource(r);
    waiting = waiting || r.request;
  }
  // The page is asked again only after the whole round is in, since a new stylesheet can call for
  // further images or sheets.
  if (!waiting && !resources_.empty()) {
    resources_.clear();
    FetchResources();
  }
  if (finishPending_) FinishPage();
  // Escape counts only once the view is fully shown, not during a transition.
  if (shown_ && progress_ >= 1 && Input::GetKeyUp("escape")) {
    if (backButton_ && CanGoBack())
      GoBack();
    else
      RequestClose();
  }
  if (progress_ != target_) {
    float step = duration_ > 0 ? Time::unscaledDeltaTime() / duration_ : 1;
    // The clamp lands exactly on target_, which lets the inequality test above end the transition.
    // With a duration of 0.5 s and frames of 0.1 s, each step is 0.2.
    progress_ = target_ > progress_ ? std::min(target_, progress_ + step) : std::max(target_, progress_ - step);
  }
}

void WebView::OnLoaded() {
  std::unique_ptr<UrlRequest> req = std::move(request_);
  std::string scheme = UrlScheme(pendingUrl_);
  bool http = scheme == "http" || scheme == "https";
  bool ok = req->error().empty();
  // Addresses without HTTP have no response code, so listeners get 200 for success and 404 for
  // failure.
  status_ = http ? req->responseCode() : (ok ? 200 : 404);
  if (!ok) Log::Warning("WebView: " + req->error());
  std::string html = ok ? req->text() : ErrorPage(status_, pendingUrl_, req->error());
  url_ = pendingUrl_;
  // Going back and reloading do not push, and loading the address already at the end adds no
  // duplicate.
  if (pendingPush_ && (history_.empty() || history_.back() != url_)) history_.push_back(url_);
  scrollY_ = 0;
  page_.Load(html, url_);
  page_.Layout(pageWidth(), pageHeight());
  FetchResources();
}

// Both callers arrive with resources_ empty, so finding it still empty after the loops means that
// nothing is missing and the page can finish.
void WebView::FetchResources() {
  for (const std::string& u : page_.missingStyleSheets())
    resources_.push_back({u, true, std::make_unique<UrlRequest>(u)});
  for (const std::string& u : page_.missingImages()) resources_.push_back({u, false, std::make_unique<UrlRequest>(u)});
  if (resources_.empty()) finishPending_ = true;
}

void WebView::OnResource(Resource& r) {
  std::unique_ptr<UrlRequest> req = std::move(r.request);
  bool ok = req->error().empty();
  if (!ok) Log::Warning("WebView: " + req->error());
  if (r.css) {
    page_.SetStyleSheet(r.url, ok ? req->text() : std::string());
    // Styles take effect only while parsing, so a stylesheet needs a full reload, whereas an image
    // needs just the layout below.
    page_.Reload();
  } else {
    std::shared_ptr<Texture2D> tex;
    if (ok) {
      tex = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
      std::string err;
      if (!tex->LoadImage(req->bytes(), &err)) {
        Log::Warning("WebView: " + r.url + ": " + err);
        tex.reset();
      }
    }
    // A failed download and an undecodable picture both arrive here as null, which marks the image
    // as answered; otherwise the next round would request it again.
    page_.SetImage(r.url, std::move(tex));
  }
  page_.Layout(pageWidth(), pageHeight());
  dirty_ = true;
}

void WebView::FinishPage() {
  // Lowered before the event, so that one load reports once.
  finishPending_ = false;
  page_.Layout(pageWidth(), pageHeight());
  dirty_ = true;
  OnPageFinished.Invoke(status_, url_);
}

void WebView::set_frame(Rect frame) {
  frame.width = std::max(0.0f, frame.width);
  frame.height = std::max(0.0f, frame.height);
  bool resized = frame.width != frame_.width || frame.height != frame_.height;
  frame_ = frame;
  if (resized) {
    page_.Layout(pageWidth(), pageHeight());
    // Scrolling by zero only clamps the offset again, as the new size may allow less of it. A mere
    // move needs neither this nor a redraw, because Place reads the frame anew.
    ScrollBy(0);
    dirty_ = true;
  }
}

void WebView::SetBackButtonEnabled(bool enabled) {
  backButton_ = enabled;
  // The "Back" label is part of the drawn picture, so the flag shows only after a redraw.
  dirty_ = true;
}

void WebView::SetShowToolbar(bool show, bool, bool onTop, bool) {
  toolbar_ = show;
  toolbarTop_ = onTop;
  page_.Layout(pageWidth(), pageHeight());
  dirty_ = true;
}

void WebView::Show(bool fade, WebViewTransitionEdge edge, float duration) {
  shown_ = true;
  fade_ = fade;
  edge_ = edge;
  // Without a fade or an edge there is nothing to animate, so the duration drops to zero and
  // progress_ jumps to its end. Otherwise Update carries on from the present progress_, even
  // halfway through hiding.
  duration_ = fade || edge != WebViewTransitionEdge::None ? std::max(0.0f, duration) : 0;
  target_ = 1;
  if (duration_ <= 0) progress_ = 1;
}

void WebView::Hide(bool fade, WebViewTransitionEdge edge, float duration) {
  shown_ = false;
  fade_ = fade;
  edge_ = edge;
  duration_ = fade || edge != WebViewTransitionEdge::None ? std::max(0.0f, duration) : 0;
  target_ = 0;
  if (duration_ <= 0) progress_ = 0;
}

void WebView::RequestClose() {
  if (closed_) return;
  // Starts as true, so the view closes unless a listener of OnShouldClose objects.
  bool close = true;
  OnShouldClose.Invoke(close);
  if (close) Close();
}

void WebView::Close() {
  if (closed_) return;
  // Set first, so that Place below no longer rebuilds the overlay and later calls to Navigate,
  // Update or ClickAt do nothing.
  closed_ = true;
  Hide();
  request_.reset();
  resources_.clear();
  finishPending_ = false;
  Place();
  Destroy(this);
}

int WebView::pageWidth() const { return static_cast<int>(frame_.width); }

int WebView::pageHeight() const {
  return std::max(0, static_cast<int>(frame_.height) - (toolbar_ ? kToolbarHeight : 0));
}

void WebView::ScrollBy(int dy) {
  // With 1000 pixels of content in a 600 pixel view the limit is 400, so 380 + 40 stops at 400.
  // Content shorter than the view gives 0.
  int maxScroll = std::max(0, page_.contentHeight() - pageHeight());
  int s = std::clamp(scrollY_ + dy, 0, maxScroll);
  if (s != scrollY_) dirty_ = true;
  scrollY_ = s;
}

const FrameBuffer& WebView::Pixels() {
  if (dirty_) Redraw();
  return pixels_;
}

void WebView::Redraw() {
  dirty_ = false;
  int w = pageWidth(), h = static_cast<int>(frame_.height);
  // An empty frame still gets one pixel, so the buffers and the texture never have zero size.
  pixels_.Resize(std::max(1, w), std::max(1, h));
  pageFb_.Resize(std::max(1, w), std::max(1, pageHeight()));
  page_.Draw(pageFb_, scrollY_);
  // Rows are bottom first: a toolbar on top takes the last rows.
  int pageRow0 = toolbar_ && !toolbarTop_ ? kToolbarHeight : 0;
  // The page buffer has at least one row even if the toolbar fills the frame; the second test then
  // stops the copy from running past the end of pixels_.
  for (int y = 0; y < pageFb_.height() && y + pageRow0 < pixels_.height(); ++y) {
    std::memcpy(pixels_.row(y + pageRow0), pageFb_.row(y), static_cast<size_t>(pageFb_.width()) * 4);
  }
  if (toolbar_ && h >= kToolbarHeight) {
    int y0 = toolbarTop_ ? h - kToolbarHeight : 0;
    pixels_.FillRect(0, y0, w, y0 + kToolbarHeight, {48, 48, 56, 255});
    GlyphSource* glyphs = FontGlyphs::For(Font::GetDefault());
    // The bar is filled in rows counted from the bottom, while DrawLabel counts from the top,
    // hence the opposite choice here.
    int labelTop = (toolbarTop_ ? 0 : h - kToolbarHeight) + 10;
    if (glyphs) {
      DrawLabel(pixels_, *glyphs, "Close", w - kButtonWidth + 16, labelTop, 18);
      if (backButton_ && CanGoBack()) DrawLabel(pixels_, *glyphs, "Back", 16, labelTop, 18);
    }
  }
  WebViewSurface* s = surface_.get();
  if (!s) return;
  std::shared_ptr<Texture2D>& tex = s->texture;
  // The texture is kept while its size fits and replaced only when the frame's size has changed.
  if (!tex || tex->width() != pixels_.width() || tex->height() != pixels_.height()) {
    tex = std::make_shared<Texture2D>(pixels_.width(), pixels_.height(), TextureFormat::RGBA32, false);
  }
  std::vector<Color32> px(static_cast<size_t>(pixels_.width()) * pixels_.height());
  std::memcpy(px.data(), pixels_.pixels().data(), px.size() * 4);
  tex->SetPixels32(px);
  s->SetVerticesDirty();
}

void WebView::LateUpdate() { Place(); }

void WebView::Place() {
  if (!closed_) EnsureOverlay();
  GameObject* root = overlay_.get();
  WebViewSurface* s = surface_.get();
  if (!root || !s) return;
  bool visible = progress_ > 0 && frame_.width > 0 && frame_.height > 0;
  if (root->activeSelf() != visible) root->SetActive(visible);
  // A hidden view leaves dirty_ set, so the redraw waits until it can be seen.
  if (!visible) return;
  if (dirty_) Redraw();
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // The frame is measured from the screen's top and the canvas from its bottom: on a screen 1080
  // high, y = 100 and height 600 give 380.
  float x = frame_.x, yUp = sh - frame_.y - frame_.height;
  float away = 1 - progress_;
  // At progress 0 the picture lies just beyond the chosen edge, for Top at yUp = sh and for Bottom
  // at minus its height; at progress 1 the offset is gone.
  switch (edge_) {
    case WebViewTransitionEdge::Top: yUp += away * (sh - yUp); break;
    case WebViewTransitionEdge::Bottom: yUp -= away * (yUp + frame_.height); break;
    case WebViewTransitionEdge::Left: x -= away * (x + frame_.width); break;
    case WebViewTransitionEdge::Right: x += away * (sw - x); break;
    case WebViewTransitionEdge::None: break;
  }
  if (auto* g = root->GetComponent<CanvasGroup>()) {
    g->alpha = fade_ ? progress_ : 1;
    // During a transition the pointer passes through to whatever lies beneath.
    g->blocksRaycasts = progress_ >= 1;
  }
  auto* rt = s->rectTransform();
  RectLayout l;
  l.anchorMin = l.anchorMax = {0, 0};
  l.pivot = {0, 0};
  l.anchoredPosition = {x, yUp};
  l.sizeDelta = {frame_.width, frame_.height};
  rt->set_layout(l);
}

void WebView::ClickAt(Vector2 p) {
  if (closed_ || !shown_ || progress_ < 1) return;
  float lx = p.x - frame_.x;
  // Screen points have y upwards: p.y = 900 on a 1080 high screen is 180 from the top, or 80
  // inside a frame at y = 100.
  float ly = (static_cast<float>(Screen::height()) - p.y) - frame_.y;
  if (lx < 0 || ly < 0 || lx >= frame_.width || ly >= frame_.height) return;
  int h = static_cast<int>(frame_.height);
  if (toolbar_) {
    int barTop = toolbarTop_ ? 0 : h - kToolbarHeight;
    if (ly >= barTop && ly < barTop + kToolbarHeight) {
      if (lx >= frame_.width - kButtonWidth)
        RequestClose();
      else if (lx < kButtonWidth && backButton_ && CanGoBack())
        GoBack();
      // A press anywhere on the bar ends here, so it cannot reach a link of the page.
      return;
    }
  }
  // Removes a top toolbar and adds the scroll offset: without a bar, 80 in a page scrolled by 400
  // is document row 480.
  int docY = static_cast<int>(ly) - (toolbar_ && toolbarTop_ ? kToolbarHeight : 0) + scrollY_;
  std::string link = page_.Click(static_cast<int>(lx), docY);
  if (!link.empty()) Link(link);
}

void WebView::Link(const std::string& url) {
  WebViewMessage msg;
  // Tested before the other schemes, so a message link goes to the listeners and is never loaded
  // as a page.
  if (ParseWebViewMessage(url, messageScheme, msg)) {
    OnMessageReceived.Invoke(msg);
    return;
  }
  std::string scheme = UrlScheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "file" && scheme != "jar") {
    Log::Warning("WebView: no reader for the link " + url);
    return;
  }
  // A jump inside the page itself keeps the page.
  size_t hash = url.find('#');
  if (hash != std::string::npos && url.compare(0, hash, url_) == 0 && url_.size() == hash) return;
  Navigate(url, true);
}

}  // namespace engine
