// The private chat store: one GB2312 file per conversation below the data root.
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/log.h"
#include "engine/io/file_util.h"
#include "engine/platform/application.h"


namespace {

// Code page 936; glibc's CP936 is the same table.
constexpr const char* kChatCharset = "CP936";

// Converts with iconv; an input sequence the target cannot take becomes "?" and the converter skips
// one source character (`skip` tells how long it is).
template <class Skip>
std::string Convert(const char* to, const char* from, std::string_view in, Skip skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
  std::string out;
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    size_t n = std::min(left, skip(reinterpret_cast<const unsigned char*>(src), left));
    out += '?';
    src += n;
    left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, dst - buf);
  iconv_close(cd);
  return out;
}

// Length of the UTF-8 character at p (1 for a stray byte).
size_t Utf8Length(const unsigned char* p, size_t left) {
  size_t n = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

// A lead byte of a double-byte character takes its trail byte with it.
size_t Gb2312Length(const unsigned char* p, size_t left) { return *p >= 0x81 && left >= 2 ? 2 : 1; }

std::string LocalDataRoot() { return Util::LocalDataRoot(); }

std::string ChatDirectory(int64_t account, int64_t world) {
  return LocalDataRoot() + "privatechat_" + std::to_string(account) + "_" + std::to_string(world);
}

// The directory exists afterwards, or the reason it does not is logged.
bool EnsureDirectory(const std::string& dir) {
  engine::IoStatus s = engine::CreateDirectories(dir);
  if (!s) engine::Log::Error(s.error());
  return s.ok();
}

}  // namespace

std::string Utf8ToGb2312(std::string_view utf8) { return Convert(kChatCharset, "UTF-8", utf8, Utf8Length); }

std::string Gb2312ToUtf8(std::string_view gb) { return Convert("UTF-8", kChatCharset, gb, Gb2312Length); }

std::string QvUtil::PrivateChatPath(int64_t account, int64_t world, int index) {
  return ChatDirectory(account, world) + "/siliao_" + std::to_string(index);
}

std::string QvUtil::ReadPrivateChat(int64_t account, int64_t world, int index) {
  if (!EnsureDirectory(ChatDirectory(account, world))) return "";
  std::string path = PrivateChatPath(account, world, index);
  if (!engine::FileExists(path)) return "";
  engine::IoResult<std::string> bytes = engine::ReadAllText(path);
  if (!bytes) {
    engine::Log::Error(bytes.error());
    return "";
  }
  return Gb2312ToUtf8(bytes.value());
}

void QvUtil::SavePrivateChat(int64_t account, int64_t world, int index, std::string_view content) {
  if (!EnsureDirectory(ChatDirectory(account, world))) return;
  engine::IoStatus s = engine::WriteAtomic(PrivateChatPath(account, world, index), Utf8ToGb2312(content));
  if (!s) engine::Log::Error(s.error());
}
