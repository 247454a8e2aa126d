#include "assets/encrypt_util.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/io/file_util.h"
#include "shell/base/app_const.h"

std::string EncryptUtil::EncryptDES(std::string_view text, std::string_view key) {
  (void)key;
  return std::string(text);
}

std::string EncryptUtil::DecryptDES(std::string_view text, std::string_view key) {
  (void)key;
  return std::string(text);
}

void EncryptUtil::packXor(std::span<uint8_t> data, std::optional<std::string_view> key) {
  std::string_view k = key ? *key : std::string_view(AppConst::password);
  if (k.empty()) throw std::invalid_argument("EncryptUtil.packXor: the key is empty");
  // The key repeated to a block of whole 8-byte words (8 copies make any length fit, 256 bytes at
  // least): blocks are then XORed a word at a time with no modulo. Byte i still meets character i mod |k|.
  const size_t copies = 8 * ((256 + 8 * k.size() - 1) / (8 * k.size()));
  const size_t p = copies * k.size();
  std::vector<uint64_t> words(p / 8);
  auto* pattern = reinterpret_cast<uint8_t*>(words.data());
  for (size_t i = 0; i < p; ++i) pattern[i] = static_cast<uint8_t>(k[i % k.size()]);
  size_t at = 0;
  for (; at + p <= data.size(); at += p) {
    uint8_t* d = data.data() + at;
    for (size_t w = 0; w < words.size(); ++w) {
      uint64_t v;
      std::memcpy(&v, d + 8 * w, 8);
      v ^= words[w];
      std::memcpy(d + 8 * w, &v, 8);
    }
  }
  for (size_t i = 0; at + i < data.size(); ++i) data[at + i] ^= pattern[i];
}

void EncryptUtil::EncryptionStream(const std::string& path) {
  auto bytes = engine::ReadAllBytes(path);
  if (!bytes) throw std::runtime_error("EncryptUtil.EncryptionStream: " + bytes.error());
  packXor(bytes.value());
  // Written beside and renamed over: a process that dies half-way leaves the original intact.
  engine::IoStatus written = engine::WriteAtomic(path, bytes.value());
  if (!written) throw std::runtime_error("EncryptUtil.EncryptionStream: " + written.error());
}
