/*
 * Builds the default settings from the machine and keeps the one live instance that Host hands
 * out. The first access to Live runs FromMachine, which asks the helpers for directories, device
 * model and id, with a fallback where the first source fails. ScopedHostSettings swaps the
 * contents of that instance, not its address, so references taken from Host stay valid and see the
 * new values.
 */
#include "engine/platform/host_settings.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/io/file_util.h"

namespace engine {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string DefaultPersistentDir() {
  std::string xdg = Env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as if it were unset.
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/quelt";
  std::string home = Env("HOME");
  if (!home.empty()) return home + "/.local/share/quelt";
  return NormalizePath((std::filesystem::temp_directory_path() / "quelt").string());
}

std::string ProgramDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The file name appended here is dropped again by parent_path below, which leaves the current
  // directory.
  if (ec) exe = std::filesystem::current_path(ec) / "qvclient";
  return NormalizePath(exe.parent_path().string());
}

std::string DeviceModel() {
  utsname u{};
  if (::uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.machine;
}

uint64_t Fnv1a(std::string_view text, uint64_t seed) {
  uint64_t h = seed;
  for (char c : text) {
    // Without the cast a negative char would sign-extend and alter the upper bits of h as well.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// 32 hex digits, stable per machine; the raw machine id is not handed out.
std::string DeviceId() {
  std::string source = ReadAllText("/etc/machine-id").value_or("");
  if (source.empty()) {
    // Zero-filled and passed one byte short, so a truncated name still ends in a zero.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    source = host;
  }
  source = "quelt:" + source;
  // Two 16-digit halves, one per seed, plus the terminating zero make 33.
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(source, 0xcbf29ce484222325ull)),
                static_cast<unsigned long long>(Fnv1a(source, 0x84222325cbf29ce4ull)));
  return out;
}

HostSettings& Live() {
  static HostSettings settings = HostSettings::FromMachine();
  return settings;
}

}  // namespace

const char* PlatformName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::windows: return "windows";
    case PlatformKind::android: return "android";
    case PlatformKind::ios: return "ios";
  }
  return "windows";
}

std::optional<PlatformKind> ParsePlatformKind(std::string_view name) {
  for (PlatformKind k : {PlatformKind::windows, PlatformKind::android, PlatformKind::ios}) {
    if (name == PlatformName(k)) return k;
  }
  return std::nullopt;
}

HostSettings HostSettings::FromMachine() {
  HostSettings s;
  s.persistentDataPath = DefaultPersistentDir();
  s.dataPath = ProgramDir();
  s.deviceModel = DeviceModel();
  s.deviceUniqueIdentifier = DeviceId();
  return s;
}

HostSettings& Host() { return Live(); }

ScopedHostSettings::ScopedHostSettings(HostSettings settings) : saved_(std::move(Live())) {
  Live() = std::move(settings);
}

ScopedHostSettings::~ScopedHostSettings() { Live() = std::move(saved_); }

}  // namespace engine
