/*
 * Turns marked-up text into one style entry per UTF-16 code unit. At each '<' ParseRichText tries
 * to read a tag body, classify it and apply it; when a step fails, that '<' is ordinary text and
 * the scan goes on with the next unit. Open tags sit on a stack that is replayed over the widget's
 * base style to get the style of a character. Quads bypass the stack and just record a placeholder
 * size on their first character.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace engine {

namespace {

enum class TagKind { Bold, Italic, Size, Color };

// One entry of the style stack. Size and colour carry meaning only for the tag kind they belong
// to.
struct OpenTag {
  TagKind kind;
  int size;
  Color color;
};

struct Tag {
  size_t length = 0;  // code units, '<' to '>' inclusive
  bool closing = false;
  bool quad = false;
  TagKind kind = TagKind::Bold;
  std::string value;  // argument of size= / color=, or the attributes of a quad
};

bool ParseFloat(std::string_view s, float& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The number must use up the whole string: "12" passes, "12px" does not. from_chars also refuses
  // leading spaces and a plus sign, and ignores the locale.
  return ec == std::errc() && p == s.data() + s.size();
}

std::string StripQuotes(std::string s) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

// Tags are ASCII; a non-ASCII unit inside one means it is ordinary text.
bool ReadTagBody(std::u16string_view text, size_t start, std::string& body, size_t& length) {
  for (size_t i = start + 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'>') {
      length = i - start + 1;
      return true;
    }
    // Giving up at a second '<' lets a later tag survive: in "<b <i>" the first '<' becomes text
    // and <i> is still recognised.
    if (c >= 0x80 || c == u'<' || c == u'\n') return false;
    body.push_back(static_cast<char>(c));
  }
  return false;
}

bool ClassifyTag(const std::string& body, Tag& tag) {
  std::string b = body;
  if (b.rfind("quad", 0) == 0 && b.size() > 5 && b[4] == ' ' && b.back() == '/') {
    tag.quad = true;
    // Drops "quad " in front and the slash at the end: "quad size=20 width=2/" leaves "size=20
    // width=2".
    tag.value = b.substr(5, b.size() - 6);
    return true;
  }
  if (!b.empty() && b[0] == '/') {
    tag.closing = true;
    b = b.substr(1);
  }
  std::string name = b.substr(0, b.find('='));
  bool hasValue = b.find('=') != std::string::npos;
  if (hasValue) tag.value = StripQuotes(b.substr(b.find('=') + 1));
  if (name == "b" && !hasValue)
    tag.kind = TagKind::Bold;
  else if (name == "i" && !hasValue)
    tag.kind = TagKind::Italic;
  else if (name == "size" && (hasValue != tag.closing))
    tag.kind = TagKind::Size;
  else if (name == "color" && (hasValue != tag.closing))
    tag.kind = TagKind::Color;
  else
    return false;
  return true;
}

// Reads size= and width= of a quad's attribute list; size is required.
bool ParseQuad(const std::string& attrs, float& height, float& width) {
  // -1 marks a size not given, which the check after the loop rejects; a missing width leaves the
  // factor at 1.
  float size = -1, factor = 1;
  size_t pos = 0;
  while (pos < attrs.size()) {
    size_t end = attrs.find(' ', pos);
    if (end == std::string::npos) end = attrs.size();
    std::string_view item(attrs.data() + pos, end - pos);
    size_t eq = item.find('=');
    // Items without '=' and unknown keys are skipped, so extra attributes or double spaces do not
    // spoil the tag. An unreadable size or width does.
    if (eq != std::string_view::npos) {
      std::string_view key = item.substr(0, eq), val = item.substr(eq + 1);
      if (key == "size" && !ParseFloat(val, size)) return false;
      if (key == "width" && !ParseFloat(val, factor)) return false;
    }
    pos = end + 1;
  }
  if (size < 0) return false;
  height = size;
  // Width is a factor of the size: size=20 width=1.5 gives a placeholder 20 high and 30 wide.
  width = size * factor;
  return true;
}

struct StyleState {
  std::vector<OpenTag> stack;
  int baseSize;
  bool baseBold, baseItalic;
  Color baseColor;

  RichChar Current() const {
    RichChar c;
    c.size = baseSize;
    c.bold = baseBold;
    c.italic = baseItalic;
    c.color = baseColor;
    // Runs from the outermost tag inwards, so the innermost size or colour wins. Bold and italic
    // can only be switched on here: a base style that is bold stays bold.
    for (const OpenTag& t : stack) {
      if (t.kind == TagKind::Bold) c.bold = true;
      if (t.kind == TagKind::Italic) c.italic = true;
      if (t.kind == TagKind::Size) c.size = t.size;
      if (t.kind == TagKind::Color) c.color = t.color;
    }
    return c;
  }

  // Applies a tag; false when it is not one this state accepts (stays text).
  bool Apply(const Tag& tag) {
    if (tag.closing) {
      // Closes the innermost open tag of this kind even when others were opened after it: in
      // <b><i></b> bold ends and italic stays open.
      for (size_t k = stack.size(); k-- > 0;) {
        if (stack[k].kind == tag.kind) {
          stack.erase(stack.begin() + static_cast<long>(k));
          return true;
        }
      }
      return false;
    }
    // The entry is pushed only once its value has been read, so a rejected tag leaves the stack as
    // it was.
    OpenTag open{tag.kind, 0, {}};
    if (tag.kind == TagKind::Size) {
      float s;
      if (!ParseFloat(tag.value, s) || !(s > 0)) return false;  // NaN fails here too
      // Rasters stop at the font's largest size; clamping first also keeps the conversion defined for inf.
      open.size = static_cast<int>(std::min(s, static_cast<float>(Font::kMaxPixelSize)));
    }
    if (tag.kind == TagKind::Color && !ParseColorValue(tag.value, open.color)) return false;
    stack.push_back(open);
    return true;
  }
};

bool ParseHex(std::string_view s, Color& out) {
  if (s.size() != 6 && s.size() != 8) return false;
  // Alpha starts at 255 and is overwritten only by the eight-digit form: FF8000 reads as 255, 128,
  // 0, 255.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < s.size() / 2; ++k) {
    auto [p, ec] = std::from_chars(s.data() + k * 2, s.data() + k * 2 + 2, v[k], 16);
    // The end pointer check catches a pair such as "1G", where from_chars succeeds after one
    // digit.
    if (ec != std::errc() || p != s.data() + k * 2 + 2) return false;
  }
  out = Color::FromColor32(
      {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3])});
  return true;
}

}  // namespace

bool ParseColorValue(std::string_view value, Color& out) {
  // A leading '#' commits to hex; a bad code is not looked up as a name. Names must match exactly,
  // lower case included.
  if (!value.empty() && value[0] == '#') return ParseHex(value.substr(1), out);
  struct Named {
    const char* name;
    Color32 c;
  };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 255}},       {"blue", {0, 0, 255, 255}},       {"brown", {165, 42, 42, 255}},
      {"cyan", {0, 255, 255, 255}},    {"aqua", {0, 255, 255, 255}},     {"darkblue", {0, 0, 160, 255}},
      {"fuchsia", {255, 0, 255, 255}}, {"magenta", {255, 0, 255, 255}},  {"green", {0, 128, 0, 255}},
      {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}},   {"lightblue", {173, 216, 230, 255}},
      {"lime", {0, 255, 0, 255}},      {"maroon", {128, 0, 0, 255}},     {"navy", {0, 0, 128, 255}},
      {"olive", {128, 128, 0, 255}},   {"orange", {255, 165, 0, 255}},   {"purple", {128, 0, 128, 255}},
      {"red", {255, 0, 0, 255}},       {"silver", {192, 192, 192, 255}}, {"teal", {0, 128, 128, 255}},
      {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
  };
  for (const Named& n : kNames) {
    if (value == n.name) {
      out = Color::FromColor32(n.c);
      return true;
    }
  }
  return false;
}

std::vector<RichChar> PlainStyles(std::u16string_view text, int size, FontStyle style, Color color) {
  RichChar c;
  c.size = size;
  c.bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  c.italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  c.color = color;
  return std::vector<RichChar>(text.size(), c);
}

std::vector<RichChar> ParseRichText(std::u16string_view text, int size, FontStyle style, Color color) {
  std::vector<RichChar> out;
  out.reserve(text.size());
  // Styles a single dummy character to reuse the FontStyle split into bold and italic.
  RichChar base = PlainStyles(u"x", size, style, color)[0];
  StyleState state{{}, size, base.bold, base.italic, color};
  size_t i = 0;
  while (i < text.size()) {
    Tag tag;
    std::string body;
    bool isTag = text[i] == u'<' && ReadTagBody(text, i, body, tag.length) && ClassifyTag(body, tag);
    float qh = 0, qw = 0;
    // Apply changes the stack as it accepts the tag, so it must run once per tag, and the style
    // read further down already includes it.
    if (isTag) isTag = tag.quad ? ParseQuad(tag.value, qh, qw) : state.Apply(tag);
    if (!isTag) {
      out.push_back(state.Current());
      ++i;
      continue;
    }
    // A tag's own characters take the style in effect after it; only their position matters.
    RichChar t = state.Current();
    t.isTag = true;
    for (size_t k = 0; k < tag.length; ++k) out.push_back(t);
    if (tag.quad) {
      // Each pass adds as many entries as the units it consumes, so out[i] is the entry of this
      // tag's '<'.
      out[i].isQuadHead = true;
      out[i].quadHeight = qh;
      out[i].quadWidth = qw;
    }
    i += tag.length;
  }
  return out;
}

}  // namespace engine
