// Deeply nested JSON for the depth-limit tests. 100,000 levels of "[" are 100 KB: far past any stack
// a recursive reader has, yet quick under AddressSanitizer.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv_test {

inline constexpr std::size_t kDeepLevels = 100000;

// `inner` wrapped in `levels` arrays: [[[inner]]].
inline std::string DeepArray(std::size_t levels = kDeepLevels, std::string_view inner = "1") {
  std::string out(levels, '[');
  out += inner;
  out.append(levels, ']');
  return out;
}

}  // namespace qv_test
