// Addresses as the web view reads them: percent-decoding, resolving a link against its page, and the
// message links a page uses to talk to native code.
//
// A message link is "SCHEME://PATH?K1=V1&K2=V2...". Its path and every key and value are
// percent-decoded ("+" stays a plus); the arguments keep the link's order, duplicates included; a
// segment without "=" is a key with an empty value and empty segments are skipped.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct WebViewMessage {
  std::string rawMessage;  // the link as the page wrote it
  std::string scheme;
  std::string path;
  std::vector<std::pair<std::string, std::string>> args;
};

// "%41" -> "A"; a "%" not followed by two hex digits is kept as written.
std::string PercentDecode(std::string_view s);
// Encodes exactly the bytes in `reserved` (and "%" itself) as %XX.
std::string PercentEncode(std::string_view s, std::string_view reserved);
// The scheme of an absolute address in lower case ("http", "file"), or "" for a relative one.
std::string UrlScheme(std::string_view url);
// `ref` as an absolute address, read relative to the page at `base`.
std::string ResolveUrl(const std::string& base, const std::string& ref);
// True (and fills `out`) when `url` uses `scheme` (case-insensitive).
bool ParseWebViewMessage(const std::string& url, std::string_view scheme, WebViewMessage& out);

}  // namespace engine
