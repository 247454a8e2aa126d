/*
 * Splits, decodes and joins addresses by plain string work, without any network access. UrlScheme
 * decides whether an address is absolute; ResolveUrl builds on it to join a link to its page, and
 * ParseWebViewMessage uses it to pick out message links before PercentDecode turns their parts
 * into text. Nothing is remembered between calls, and input that does not fit shows in the result:
 * an empty scheme, an unchanged reference or false.
 */
#include "engine/web/web_message.h"

#include <cctype>

namespace engine {

namespace {

// Gives -1 for anything but a hex digit, which PercentDecode takes as the sign to keep the percent
// as text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the input, so a trailing "%4" is copied as it stands. "%2F"
    // gives 2 * 16 + 15 = 47, a slash.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string PercentEncode(std::string_view s, std::string_view reserved) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '%' || reserved.find(c) != std::string_view::npos) {
      // Without the unsigned cast a byte above 127 could be negative and index kHex before its
      // start.
      auto u = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UrlScheme(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return "";
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    // One foreign character before the colon makes the address relative, so "a/b:c" has no scheme.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  return scheme;
}

std::string ResolveUrl(const std::string& base, const std::string& ref) {
  if (ref.empty()) return base;
  std::string scheme = UrlScheme(base);
  if (!UrlScheme(ref).empty() || scheme.empty()) return ref;
  std::string_view rest(base);
  rest.remove_prefix(scheme.size() + 1);
  std::string origin = base.substr(0, scheme.size() + 1);
  if (rest.substr(0, 2) == "//") {
    size_t slash = rest.find_first_of("/?#", 2);
    origin += std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  } else if (rest.empty() || rest[0] != '/') {
    // jar:file://PACKAGE!/ENTRY resolves inside its file address; other opaque bases cannot resolve.
    return UrlScheme(rest).empty() ? ref : origin + ResolveUrl(std::string(rest), ref);
  }
  std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  if (path.empty()) path = "/";
  if (ref.substr(0, 2) == "//") return scheme + ":" + ref;
  // A bare fragment keeps the page's path and query and replaces only its old fragment.
  if (ref[0] == '#') return origin + std::string(rest.substr(0, rest.find('#'))) + ref;
  if (ref[0] == '?') return origin + std::string(path) + ref;
  std::string joined;
  if (ref[0] == '/') {
    joined = ref;
  } else {
    size_t dir = path.rfind('/');
    joined = (dir == std::string_view::npos ? std::string("/") : std::string(path.substr(0, dir + 1))) + ref;
  }
  size_t tailAt = joined.find_first_of("?#");
  std::string tail = tailAt == std::string::npos ? "" : joined.substr(tailAt);
  std::string_view segs = std::string_view(joined).substr(0, tailAt);
  std::vector<std::string_view> out;
  bool dirEnd = false;
  while (!segs.empty()) {
    segs.remove_prefix(1);  // the leading "/"
    size_t next = segs.find('/');
    std::string_view seg = segs.substr(0, next);
    segs = next == std::string_view::npos ? std::string_view() : segs.substr(next);
    dirEnd = segs.empty() && (seg == "." || seg == "..");
    if (seg == ".") continue;
    if (seg == "..") {
      // Surplus ".." steps stop at the root instead of eating into the host.
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(seg);
  }
  std::string result = origin;
  for (std::string_view seg : out) result += "/" + std::string(seg);
  // A path that ends in a dot step names a directory, so "/a/b/.." becomes "/a/" with its slash.
  if (out.empty() || dirEnd) result += "/";
  return result + tail;
}

bool ParseWebViewMessage(const std::string& url, std::string_view scheme, WebViewMessage& out) {
  std::string s = UrlScheme(url);
  if (s.empty() || scheme.empty() || s.size() != scheme.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != std::tolower(static_cast<unsigned char>(scheme[i]))) return false;
  }
  // Only a matching scheme gets this far, so on false the caller's message is left as it was.
  out = {};
  out.rawMessage = url;
  out.scheme = s;
  std::string_view rest(url);
  rest.remove_prefix(s.size() + 1);
  if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  size_t q = rest.find('?');
  out.path = PercentDecode(rest.substr(0, q));
  if (q == std::string_view::npos) return true;
  std::string_view query = rest.substr(q + 1);
  while (!query.empty()) {
    // Separators are sought before decoding, so "a=1%262" stays one argument with the value "1&2".
    size_t amp = query.find('&');
    std::string_view seg = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (seg.empty()) continue;
    size_t eq = seg.find('=');
    out.args.emplace_back(PercentDecode(seg.substr(0, eq)),
                          eq == std::string_view::npos ? std::string() : PercentDecode(seg.substr(eq + 1)));
  }
  return true;
}

}  // namespace engine
