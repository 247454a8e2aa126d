/*
 * Reads entries of a zip archive into memory through libzip and reports failures as text.
 * ZipFile::Open hands out an object that owns the libzip handle until its destructor runs, and
 * Contains, Entries and Read all work on that handle. ReadZipEntry chains open, read and close for
 * a caller that wants a single entry. The size in an entry's header is treated as a claim to test
 * against the data.
 */
#include "engine/io/zip_file.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {

// Cap on the first allocation in Read, 1 MiB. With doubling, an entry of 2.5 MiB gets buffers of
// 1, 2 and then 2.5 MiB.
constexpr zip_uint64_t kFirstChunk = zip_uint64_t{1} << 20;

// A failed zip_open leaves no archive to ask, so the text comes from a temporary error object. It
// is copied before zip_error_fini frees it.
std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

}  // namespace

std::unique_ptr<ZipFile> ZipFile::Open(const std::string& path, std::string* error) {
  // Opening a FIFO would wait for a writer that may never come.
  std::error_code ec;
  // A path that does not exist passes this test, so that zip_open gives the reason.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "cannot open zip " + path + ": not a regular file";
    return nullptr;
  }
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) {
    if (error) *error = "cannot open zip " + path + ": " + ZipErrorText(code);
    return nullptr;
  }
  return std::unique_ptr<ZipFile>(new ZipFile(archive, path));
}

ZipFile::~ZipFile() { zip_discard(archive_); }

bool ZipFile::Contains(const std::string& entry) const { return zip_name_locate(archive_, entry.c_str(), 0) >= 0; }

std::vector<std::string> ZipFile::Entries() const {
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  }
  return names;
}

bool ZipFile::Read(const std::string& entry, std::vector<uint8_t>* out, std::string* error) const {
  out->clear();
  auto fail = [&](const std::string& why) {
    out->clear();
    if (error) *error = "cannot read " + entry + " in zip " + path_ + ": " + why;
    return false;
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive_, entry.c_str(), 0, &st) != 0) return fail("no such entry");
  if (!(st.valid & ZIP_STAT_SIZE)) return fail("entry size unknown");
  zip_file_t* file = zip_fopen(archive_, entry.c_str(), 0);
  if (!file) return fail(zip_strerror(archive_));
  // The buffer grows with the data that actually arrives: a header may claim gigabytes it does not hold.
  const zip_uint64_t claimed = st.size;
  zip_uint64_t got = 0;
  zip_int64_t n = 0;
  // The buffer never exceeds `claimed`, so on success its size is exactly the entry's. An empty
  // entry skips the loop and goes straight to the probe.
  while (got < claimed) {
    if (got == out->size())
      out->resize(static_cast<size_t>(std::min(claimed, std::max<zip_uint64_t>(kFirstChunk, got * 2))));
    n = zip_fread(file, out->data() + got, out->size() - got);
    if (n <= 0) break;
    got += static_cast<zip_uint64_t>(n);
  }
  std::string why;
  if (got != claimed) {
    why = "the data ends after " + std::to_string(got) + " of the " + std::to_string(claimed) +
          " bytes its header claims";
    if (n < 0) why += std::string(" (") + zip_file_strerror(file) + ")";
  } else {
    // libzip checks the CRC only on a read that reaches the end, so probe once more past the last byte.
    uint8_t probe;
    if (zip_fread(file, &probe, 1) != 0) why = zip_file_strerror(file);
  }
  // The close runs on failure too, and an earlier reason takes precedence over its own.
  if (zip_fclose(file) != 0 && why.empty()) why = "damaged data";
  if (!why.empty()) return fail(why);
  return true;
}

bool ReadZipEntry(const std::string& zipPath, const std::string& entry, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  auto zf = ZipFile::Open(zipPath, error);
  return zf && zf->Read(entry, out, error);
}

}  // namespace engine
