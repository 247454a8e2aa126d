/*
 * Converts NPC placements to and from comma-separated text. Writing scales each float to an
 * integer through FloorScaled and adds the position offset; reading undoes both. Fractions are
 * floored on the way out, so x = 12.7 is written as 1012 and read back as 12.
 */
#include "data/npc_pos_table.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace npc_table {
namespace {

constexpr int kScaleDecimals = 4;  // scale x 10000
constexpr int64_t kOffset = 1000;  // x + 1000, y + 1000
constexpr size_t kMinFields = 13;  // the name and 12 numbers; Desc may be missing

// Keeps empty fields: n separators give n + 1 entries, so "a,,b" gives three. The entries are
// views into line and must not outlive its text.
std::vector<std::string_view> Split(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = line.find(sep, start);
    out.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<double> ParseNumber(std::string_view field) {
  field = Trim(field);
  double v = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  // from_chars accepts "inf" and "nan" as numbers, hence the isfinite test.
  if (field.empty() || ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

bool ParseRow(std::string_view line, NpcPosDic& dic) {
  std::vector<std::string_view> f = Split(line, ',');
  if (f.size() < kMinFields) return false;
  NpcPlacements p;
  // Slot k takes fields 1 + 3k to 3 + 3k, so slot 3 ends at field 12, the last that kMinFields
  // guarantees. The fields 8500, 1012, 996 give scale 0.85, x 12, y -4.
  for (int k = 0; k < kNpcSlots; ++k) {
    auto scale = ParseNumber(f[1 + 3 * k]);
    auto x = ParseNumber(f[2 + 3 * k]);
    auto y = ParseNumber(f[3 + 3 * k]);
    if (!scale || !x || !y) return false;
    p[k] = {static_cast<float>(*x - kOffset), static_cast<float>(*y - kOffset), static_cast<float>(*scale / 10000.0)};
  }
  // Reached only once all twelve numbers have parsed, so a bad row adds nothing.
  return dic.Add(std::string(f[0]), p);
}

}  // namespace

std::optional<int64_t> FloorScaled(float v, int decimals) {
  // The bound keeps the digit sums below, and the offset added later, far inside int64_t; the
  // fixed form then also fits buf.
  if (!std::isfinite(v) || std::fabs(static_cast<double>(v)) * std::pow(10.0, decimals) >= 1e15) return std::nullopt;
  // The shortest fixed form reads back as the same float, and it is the value the designer saw.
  char buf[64];
  // Fixed form is required because the loops below read plain digits and would misread an
  // exponent.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  std::string_view s(buf, static_cast<size_t>(end - buf));
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  const size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  int64_t n = 0;
  for (char c : whole) n = n * 10 + (c - '0');
  // Pads missing decimals with zeros: 0.85 with 4 decimals runs 0, 8, 85, 850, 8500.
  for (int i = 0; i < decimals; ++i) n = n * 10 + (i < static_cast<int>(frac.size()) ? frac[i] - '0' : 0);
  bool rest = false;
  for (size_t i = static_cast<size_t>(decimals); i < frac.size(); ++i) rest = rest || frac[i] != '0';
  if (!negative) return n;
  // Dropping digits rounds toward zero, so a negative value with a nonzero remainder goes one
  // lower: -3.25 with 0 decimals gives -4, while -3 stays -3.
  return -n - (rest ? 1 : 0);
}

std::optional<std::string> FormatRow(const std::string& name, const NpcPlacements& p) {
  std::string line = name + ",";
  for (const NpcPlacement& slot : p) {
    auto scale = FloorScaled(slot.scale, kScaleDecimals);
    auto x = FloorScaled(slot.x, 0);
    auto y = FloorScaled(slot.y, 0);
    if (!scale || !x || !y) return std::nullopt;
    // The offset is a whole number, so adding it after flooring gives the same result as before.
    for (int64_t n : {*scale, *x + kOffset, *y + kOffset}) line += std::to_string(n) + ",";
  }
  return line + " ";
}

std::optional<std::string> Format(const NpcPosDic& dic) {
  std::string text(kHeader);
  text += "\n";
  for (const auto& [name, p] : dic) {
    auto row = FormatRow(name, p);
    if (!row) return std::nullopt;
    text += *row + "\n";
  }
  return text;
}

bool Parse(std::string_view text, NpcPosDic& dic) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool header = true;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    // Without a newline nl is npos, and substr takes the rest, so an unterminated last line is
    // still read.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (header) {
      header = false;
      continue;
    }
    // A blank line has a single field and fails here; the newline ending the last row makes no
    // such line, because text is then empty and the loop stops.
    if (!ParseRow(line, dic)) return false;
  }
  return true;
}

}  // namespace npc_table
