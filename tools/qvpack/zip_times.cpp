/*
 * Rewrites the timestamps of a zip held in memory, in two passes. FixZipTimes finds the end
 * record, walks the central directory it points to, and checks both headers of each entry while
 * noting where their times sit; the second pass writes.
 */
#include "tools/qvpack/zip_times.h"

#include <optional>

namespace qvpack {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
constexpr uint16_t kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 00:00:00

// Zip numbers are little-endian, so the loop starts at the highest byte: 50 4b 05 06 reads as
// 0x06054b50.
uint32_t Read(const std::vector<uint8_t>& z, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | z[at + i];
  return v;
}

void Put16(std::vector<uint8_t>& z, size_t at, uint16_t v) {
  z[at] = static_cast<uint8_t>(v);
  z[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The end-of-central-directory record: the last signature match that leaves room for the record.
std::optional<size_t> FindEnd(const std::vector<uint8_t>& z) {
  if (z.size() < kEndSize) return std::nullopt;
  // The search runs backwards because an archive comment may follow the record. With exactly 22
  // bytes, at starts at 1 and the body sees 0.
  for (size_t at = z.size() - kEndSize + 1; at-- > 0;)
    if (Read(z, at, 4) == kEndSignature) return at;
  return std::nullopt;
}

}  // namespace

bool FixZipTimes(std::vector<uint8_t>& zip, std::string& error) {
  const auto end = FindEnd(zip);
  if (!end) return (error = "not a zip archive (no end of central directory)"), false;
  const uint32_t count = Read(zip, *end + 10, 2);
  size_t at = Read(zip, *end + 16, 4);
  // Where each header's time fields are: patched only after the whole directory checked out.
  std::vector<size_t> stamps;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kCentralSize > *end || Read(zip, at, 4) != kCentralSignature)
      return (error = "zip central directory entry " + std::to_string(i) + " is broken"), false;
    const size_t local = Read(zip, at + 42, 4);
    if (local + kLocalSize > zip.size() || Read(zip, local, 4) != kLocalSignature)
      return (error = "zip local header of entry " + std::to_string(i) + " is broken"), false;
    stamps.push_back(at + 12);
    stamps.push_back(local + 10);
    // Name, extra field and comment follow the fixed part: a 9-byte name alone gives a step of 46
    // + 9 = 55.
    at += kCentralSize + Read(zip, at + 28, 2) + Read(zip, at + 30, 2) + Read(zip, at + 32, 2);
  }
  for (size_t s : stamps) {
    Put16(zip, s, kTime);
    Put16(zip, s + 2, kDate);
  }
  return true;
}

}  // namespace qvpack
