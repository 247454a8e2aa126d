/*
 * Turns loosely typed script values into numbers and offers scripts random draws, scene lookups,
 * per-user preferences, digests, clocks and file locations. Conversions and file readers report
 * bad input through Fail, which raises, while the scene helpers answer null for a null or missing
 * object. The path functions work from a HostFacts value, which CurrentHost fills from the running
 * engine, so the paths of one platform can be computed on another. State shared between calls is
 * small: the random generator behind its mutex, the start time, the data root override and the
 * installed script caller.
 */
#include "data/util.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "shell/base/app_const.h"

std::vector<std::string> Util::luaPaths;

namespace {

[[noreturn]] void Fail(const char* op, const std::string& what) {
  throw std::runtime_error(std::string("Util.") + op + ": " + what);
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// The integer a script value stands for, checked against [lo, hi].
int64_t ToInteger(const char* op, const UtilValue& o, int64_t lo, int64_t hi) {
  auto range = [&](auto v) {
    if (v < lo || v > hi) Fail(op, "value " + std::to_string(v) + " is out of range");
    return static_cast<int64_t>(v);
  };
  // Nil counts as 0 and a boolean as 0 or 1; both fit the ranges of Int and Long, so neither is
  // checked.
  if (std::holds_alternative<std::monostate>(o)) return 0;
  if (auto* b = std::get_if<bool>(&o)) return *b ? 1 : 0;
  if (auto* i = std::get_if<int64_t>(&o)) return range(*i);
  if (auto* d = std::get_if<double>(&o)) {
    // hi + 1.0 is 2^31 or 2^63, both exact as doubles, so the upper test is exact for both widths.
    double r = std::nearbyint(*d);  // half to even
    // The test runs on the rounded value, before the cast, because casting a double outside the
    // target range is undefined. For Int, 2147483647.4 rounds to 2147483647 and passes, while
    // 2147483647.5 rounds to 2147483648 and fails. NaN and infinity fail isfinite.
    if (!std::isfinite(r) || r < static_cast<double>(lo) || r >= static_cast<double>(hi) + 1.0) {
      Fail(op, "value " + std::to_string(*d) + " is out of range");
    }
    return static_cast<int64_t>(r);
  }
  std::string_view s = Trim(std::get<std::string>(o));
  std::string_view digits = s;
  // from_chars does not accept a leading plus sign, so it is taken off here.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Checking that parsing stopped at the very end rejects trailing text such as "12a" or "1.5". On
  // overflow from_chars still moves past all the digits, so a long run of digits gets past this
  // test and is reported as out of range below.
  if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    Fail(op, "\"" + std::get<std::string>(o) + "\" is not an integer");
  }
  if (ec == std::errc::result_out_of_range) Fail(op, "\"" + std::get<std::string>(o) + "\" is out of range");
  // Text that fits 64 bits can still be too large for Int: "3000000000" parses and is refused
  // here.
  return range(v);
}

// Writes the high half of each byte first and keeps leading zeros, so byte 10 gives "0a" and a
// 16-byte MD5 digest gives 32 characters.
std::string Hex(const unsigned char* p, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

std::ifstream OpenOrFail(const char* op, const std::string& path) {
  // Binary mode keeps line endings as stored, so digests and text match the bytes on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(op, "cannot open file \"" + path + "\"");
  return in;
}

bool IsPhone(const HostFacts& h) { return h.platform == "android" || h.platform == "ios"; }

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

int32_t Util::Int(const UtilValue& o) { return static_cast<int32_t>(ToInteger("Int", o, INT32_MIN, INT32_MAX)); }

int64_t Util::Long(const UtilValue& o) { return ToInteger("Long", o, INT64_MIN, INT64_MAX); }

float Util::Float(const UtilValue& o) {
  // Nil matches none of the cases below and so gives 0.
  double v = 0;
  if (auto* b = std::get_if<bool>(&o)) v = *b ? 1 : 0;
  if (auto* i = std::get_if<int64_t>(&o)) v = static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&o)) v = *d;
  if (auto* s = std::get_if<std::string>(&o)) {
    std::string_view t = Trim(*s);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) Fail("Float", "\"" + *s + "\" is not a number");
  }
  auto f = static_cast<float>(v);
  // Rounds to two decimals, ties to even: 1.234 becomes 123.4, then 123, then 1.23, and 0.125
  // becomes 12.5, then 12, then 0.12.
  return static_cast<float>(std::nearbyint(static_cast<double>(f) * 100.0) / 100.0);
}

namespace {
// Locks the mutex into the caller's lock object and returns the shared generator. The caller must
// keep that lock until its draw is finished, since the draw changes the generator's state.
std::mt19937& Generator(std::unique_lock<std::mutex>& lock) {
  static std::mutex mu;
  static std::mt19937 gen{std::random_device{}()};
  lock = std::unique_lock(mu);
  return gen;
}
}  // namespace

int Util::Random(int min, int max) {
  if (max <= min) return min;
  std::unique_lock<std::mutex> lock;
  // The distribution includes both ends, so max - 1 makes the upper bound exclusive: Random(0, 10)
  // gives 0 to 9. The early return above keeps an empty range such as Random(5, 5) away from the
  // distribution, which requires its lower bound not to exceed its upper one.
  return std::uniform_int_distribution<int>(min, max - 1)(Generator(lock));
}

float Util::Random(float min, float max) {
  // Unlike the integer version, reversed bounds are swapped, because the distribution requires min
  // <= max.
  if (max < min) std::swap(min, max);
  std::unique_lock<std::mutex> lock;
  float v = std::uniform_real_distribution<float>(min, max)(Generator(lock));
  return std::min(v, max);
}

engine::GameObject* Util::Child(engine::GameObject* go, std::string_view path) {
  return go ? Child(go->transform(), path) : nullptr;
}

engine::GameObject* Util::Child(engine::Transform* t, std::string_view path) {
  if (t == nullptr) return nullptr;
  engine::Transform* found = t->Find(path);
  return found ? found->gameObject() : nullptr;
}

engine::GameObject* Util::Peer(engine::GameObject* go, std::string_view path) {
  return go ? Peer(go->transform(), path) : nullptr;
}

engine::GameObject* Util::Peer(engine::Transform* t, std::string_view path) {
  // An object at the top of the scene has no parent; Child receives null then and answers null.
  return t ? Child(t->parent(), path) : nullptr;
}

void Util::ClearChild(engine::Transform* t) {
  if (t == nullptr) return;
  // Goes from the last child to the first, so the indexes still to visit stay valid even if a
  // destroyed child leaves the list at once.
  for (int i = t->childCount() - 1; i >= 0; --i) engine::Destroy(t->GetChild(i)->gameObject());
}

engine::Button* Util::AddButtonComponent(engine::GameObject* go) {
  return go ? go->AddComponent<engine::Button>() : nullptr;
}

// Keeps what follows the last underscore: "a_b_42" gives "42", "42" stays as it is and "a_" gives
// an empty string.
std::string Util::Uid(std::string_view uid) {
  auto at = uid.rfind('_');
  return std::string(at == std::string_view::npos ? uid : uid.substr(at + 1));
}

int64_t Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The user id is read at each call, so a value stored under one id is not found after the id
// changes. The string and removal functions here all build their keys this way and must keep doing
// so to meet the same entry.
std::string Util::GetKey(std::string_view key) {
  return std::string(AppConst::AppPrefix) + AppConst::UserId + "_" + std::string(key);
}

std::string Util::GetString(std::string_view key) { return engine::PlayerPrefs::GetString(GetKey(key)); }

void Util::SetString(std::string_view key, std::string_view value) {
  std::string k = GetKey(key);
  engine::PlayerPrefs::DeleteKey(k);
  try {
    engine::PlayerPrefs::SetString(k, value);
  } catch (const engine::PrefsError&) {
    // Callers see a plain runtime_error, not the engine's own exception type.
    throw std::runtime_error("Could not store preference value");
  }
}

void Util::RemoveData(std::string_view key) { engine::PlayerPrefs::DeleteKey(GetKey(key)); }

std::string Util::md5(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
  return Hex(digest, n);
}

std::string Util::md5file(const std::string& path) {
  std::ifstream in = OpenOrFail("md5file", path);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
  std::vector<char> chunk(1 << 20);
  // Hashes in pieces of 1 MiB, so memory use does not grow with the file. The last, short read
  // puts the stream into a failed state but still reports its byte count, so the tail is hashed
  // before the loop ends.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<size_t>(in.gcount()));
  }
  // Reaching the end also ends the loop; only bad() tells a real read error from it.
  if (in.bad()) Fail("md5file", "cannot read file \"" + path + "\"");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &n);
  return Hex(digest, n);
}

std::string Util::Base64(std::string_view text) {
  // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock adds a terminating zero,
  // hence the extra byte. For 5 input bytes the buffer holds 4 * 2 + 1 = 9, and the resize below
  // cuts it to the 8 characters written.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Util::GetFileText(const std::string& path) {
  std::ifstream in = OpenOrFail("GetFileText", path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail("GetFileText", "cannot read file \"" + path + "\"");
  return text;
}

int64_t Util::lenOfFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw for a missing file, so the failure can be raised
  // through Fail with the path in it.
  auto n = std::filesystem::file_size(path, ec);
  if (ec) Fail("lenOfFile", "cannot read the size of \"" + path + "\": " + ec.message());
  return static_cast<int64_t>(n);
}

int64_t Util::start() {
  using namespace std::chrono;
  // Initialised once, by the first call, which therefore sets the zero point of Now. The steady
  // clock is unaffected by changes to the system time.
  static const int64_t ticks = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return ticks;
}

double Util::Now() {
  using namespace std::chrono;
  // Read before the current time: on the first call this sets the zero point, and the other order
  // could give a negative result. A difference of 1500 ms returns 1.5.
  int64_t t0 = start();
  int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<double>(static_cast<float>(now - t0) / 1000.0f);
}

double Util::SysNow() { return static_cast<double>(static_cast<float>(static_cast<double>(GetTime()) / 1000.0)); }

double Util::RealtimeSinceStartup() { return engine::Time::realtimeSinceStartupAsDouble(); }

HostFacts Util::CurrentHost() {
  HostFacts h;
  h.platform = engine::PlatformName(engine::Application::platform());
  h.isEditor = engine::Application::isEditor();
  h.persistentDataPath = engine::Application::persistentDataPath();
  h.dataPath = engine::Application::dataPath();
  h.packagePath = engine::Application::applicationPackage();
  std::error_code ec;
  // If the working directory cannot be read, the error_code overload returns an empty path and the
  // field stays empty.
  h.workingDirectory = std::filesystem::current_path(ec).generic_string();
  h.shippedFilesPath = engine::Application::streamingAssetsPath();
  return h;
}

std::string Util::deviceID() { return engine::SystemInfo::deviceUniqueIdentifier(); }

bool Util::NetAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string Util::getAppVersion() { return engine::Application::version(); }

// Reads the file again at each call, so a replaced file shows at once. A missing file raises, and
// a trailing line break in the file is part of the result.
std::string Util::getBuildVersion() { return GetFileText(LocalDataRoot() + "buildversion.txt"); }
std::string Util::getVersion() { return GetFileText(LocalDataRoot() + "version.txt"); }

namespace {
bool EmptyOrMissingDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // is_directory is false for a missing path, so is_empty is asked only about a real directory. If
  // that second query fails it returns false, and the directory counts as filled.
  return !std::filesystem::is_directory(dir, ec) || std::filesystem::is_empty(dir, ec);
}
}  // namespace

// Checks in the editor only; elsewhere the answer is 0. -1 means the streaming directory is
// missing, empty or without files.txt, and -2 that the generated directory is missing or empty.
// The first problem found wins, so -1 can hide a -2.
int Util::CheckRuntimeFile() {
  if (!engine::Application::isEditor()) return 0;
  std::string streaming = engine::Application::dataPath() + "/StreamingAssets/";
  if (EmptyOrMissingDir(streaming) || !engine::FileExists(streaming + "files.txt")) return -1;
  if (EmptyOrMissingDir(AppConst::FrameworkRoot() + "Generated/")) return -2;
  return 0;
}

std::string Util::platformFor(std::string_view platformName) {
  if (platformName == "android" || platformName == "ios") return std::string(platformName);
  return "windows";
}

std::string Util::DataPathFor(const HostFacts& host) {
  std::string app = Lower(AppConst::AppName);
  if (IsPhone(host)) return host.persistentDataPath + "/" + app + "/";
  if (host.isMacEditor) {
    auto slash = host.dataPath.rfind('/');
    // Keeps the slash, so a data path of "/p/Assets" gives "/p/quelt_windows/".
    std::string parent = slash == std::string::npos ? std::string() : host.dataPath.substr(0, slash + 1);
    return parent + "quelt_windows" + "/";
  }
  return "d:/" + std::string("quelt_windows") + "/";
}

namespace {
std::string& DataRootOverride() {
  // Built on first use, so it can be set even while other static objects are still being
  // initialised. An empty string means no override.
  static std::string root;
  return root;
}
}  // namespace

void Util::SetDataRootOverride(std::string root) {
  root = engine::NormalizePath(root);
  // Callers append file names directly, as in getVersion, so the root must end with a slash.
  if (!root.empty() && root.back() != '/') root += '/';
  DataRootOverride() = std::move(root);
}

std::string Util::LocalDataRootFor(const HostFacts& host) {
  if (!DataRootOverride().empty()) return DataRootOverride();
  std::string root = DataPathFor(host);
  // A path with a drive letter is moved below the persistent data directory: with "/home/u" there,
  // "d:/quelt_windows/" loses its first two characters and becomes "/home/u/quelt_windows/". Other
  // roots pass unchanged.
  if (root.size() >= 3 && std::isalpha(static_cast<unsigned char>(root[0])) && root[1] == ':' && root[2] == '/')
    root = host.persistentDataPath + root.substr(2);
  return root;
}

std::string Util::AppContentPathFor(const HostFacts& host) {
  // This is a URL into the package archive, not a path that ordinary file functions can open.
  if (host.platform == "android") return "jar:file://" + host.packagePath + "!/assets/";
  if (host.platform == "ios") return host.dataPath + "/Raw/";
  return host.dataPath + "/StreamingAssets/";
}

std::string Util::GetRelativePathFor(const HostFacts& host) {
  // The editor test comes first, so an editor host gets the project's own StreamingAssets whatever
  // its platform says.
  if (host.isEditor) {
    std::string cwd = host.workingDirectory;
    std::replace(cwd.begin(), cwd.end(), '\\', '/');
    return "file://" + cwd + "/Assets/StreamingAssets/";
  }
  if (IsPhone(host)) return "file:///" + DataPathFor(host);
  return "file://" + host.shippedFilesPath + "/";
}

namespace {
std::atomic<Util::ScriptCaller> g_scriptCaller{nullptr};
}  // namespace

void Util::SetScriptCaller(ScriptCaller caller) { g_scriptCaller.store(caller); }

Util::ScriptResults Util::CallMethod(std::string_view module, std::string_view func,
                                     engine::LuaArgs args) {
  // Loaded once into a local, so the null test and the call use the same pointer even if
  // SetScriptCaller runs in between. With no caller installed the result is nullopt and nothing is
  // run.
  ScriptCaller caller = g_scriptCaller.load();
  if (caller == nullptr) return std::nullopt;
  return caller(module, func, args);
}
