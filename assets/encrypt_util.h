// EncryptUtil: the bundle name transform and the Lua bundle content scrambling.
//
// The name transform is the identity (bundle file names are plain bundle names). Scrambling XORs each
// byte with the key's characters in turn; it is its own inverse. Stateless; thread-safe except that a
// call without a key reads the AppConst.password setting (main thread).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class EncryptUtil {
 public:
  // Return `text` unchanged; `key` is not used.
  static std::string EncryptDES(std::string_view text, std::string_view key);
  static std::string DecryptDES(std::string_view text, std::string_view key);

  // Scrambles or unscrambles in place: data[i] ^= low 8 bits of k[i mod |k|], with k = `key` or, when
  // none, the content key. An empty key raises std::invalid_argument.
  static void packXor(std::span<uint8_t> data, std::optional<std::string_view> key = std::nullopt);

  // Scrambles the file at `path` in place with the content key. The scrambled bytes go to a temporary
  // file beside it that is then renamed over it, so the original is never lost. A missing or unreadable
  // file, or a failed write, raises std::runtime_error naming the path; the file is then untouched.
  static void EncryptionStream(const std::string& path);
};
