// Reproducible bundles: the zip writer stamps every entry with the time it was written, so two builds
// of the same sources would differ in those bytes and an update would download every bundle again.
// Fixing the stamps makes a build a pure function of its sources: only what changed gets a new MD5.
//
// Stateless; any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qvpack {

// Sets the modification date and time of every entry (local headers and central directory) of the
// zip archive in `zip` to 1980-01-01 00:00, the earliest the format can hold. False with `error`
// when the archive's structure is broken; `zip` is then unchanged.
bool FixZipTimes(std::vector<uint8_t>& zip, std::string& error);

}  // namespace qvpack
