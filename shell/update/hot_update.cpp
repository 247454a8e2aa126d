/*
 * Brings the data root up to date through a chain of coroutines. RunResourceCheck and
 * RunBuildCheck choose between unpacking the package and going straight to RunVersionCheck, which
 * fetches the server's version text. RunUpdateDecision compares it with the local one and plans
 * the work, and RunDownload fetches the files and then writes the new control files. Worker
 * threads report into the shared DownloadInbox, which the download loops poll every frame. The
 * decision, the planning and the stale-file deletion remember decision_ and stop once ResetUpdate
 * has raised it. Results leave through Notify.
 */
#include "shell/update/hot_update.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>

#include "assets/control_files.h"
#include "assets/update_signature.h"
#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/io/url_request.h"
#include "engine/platform/application.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/base/my_debugger.h"
#include "shell/update/request_stamp.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Paths are built as root + relative name, so a root has to end in a slash. An empty root stays
// empty and does not become "/".
std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}

// The folder itself, without the trailing slash the roots carry.
fs::path Folder(const std::string& root) {
  // Cutting stops at one character: "/a/b//" becomes "/a/b", while "/" stays as it is.
  std::string p = root;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p);
}

// A file that cannot be read has no digest, so it never matches a list's MD5.
std::string DigestOrEmpty(const std::string& path) {
  try {
    return Util::md5file(path);
  } catch (const std::exception&) {
    return {};
  }
}

void EnsureParent(const std::string& file) {
  fs::path parent = fs::path(file).parent_path();
  if (parent.empty()) return;
  engine::IoStatus s = engine::CreateDirectories(parent);
  // A failure is logged and not returned; the caller goes on to its own write or check.
  if (!s) Log::Error(s.error());
}

// A client killed during a download leaves its transfer's temporary file ("<target>.<pid>-<n>.part")
// behind. Files of another process are stale; this process's own may belong to a live transfer.
void RemoveStalePartFiles(const std::string& dataRoot) {
  auto files = engine::ListFilesRecursive(dataRoot);
  if (!files) return;
  // With process id 42 the mark is ".42-": "a.ab.42-3.part" is kept and "a.ab.7-3.part" is
  // removed.
  const std::string own = "." + std::to_string(::getpid()) + "-";
  for (const std::string& path : files.value()) {
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0 || name.find(own) != std::string::npos)
      continue;
    // The error_code form does not throw on a file-system error; a file that cannot be removed is
    // left in place.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!ec) Log::Info("removed the unfinished download " + path);
  }
}

// The decision walks lists of any length on the main thread. Past this much work it waits a frame, so a
// huge list never freezes the client, while a list of ordinary length (a thousand or two entries) is
// still planned in one frame. Reading a line costs one unit; checking an entry on disk costs
// kDiskUnits (a few file-system calls), and hashing a file one more per 64 KiB.
constexpr size_t kPlanUnitsPerFrame = 8192;
constexpr size_t kDiskUnits = 4;

// Counts work since the last wait. At 4 units an entry, 2048 entries fit in one frame; an entry
// whose 1 MiB file must be hashed costs 4 + 16 = 20.
struct FrameBudget {
  size_t spent = 0;
  // True when the caller should wait a frame before going on.
  bool Spend(size_t units) {
    // The work is already done when it is counted, so one huge file can overrun a frame. The
    // excess is dropped, and such a file costs one wait, not several.
    spent += units;
    if (spent < kPlanUnitsPerFrame) return false;
    spent = 0;
    return true;
  }
};

// The game version names a server folder as written, but for a line break that ends the server's file:
// the characters the list format's line clean-up removes.
std::string WithoutLineBreaks(std::string_view s) {
  while (!s.empty() && (s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  // "1.0.2\r\n" becomes "1.0.2"; spaces are kept, since they would be part of the folder name.
  return std::string(s);
}

// A hash index from keys that live elsewhere (entries the caller keeps at stable addresses) to numbers:
// open addressing in one array, freed at once. With a node per key, freeing a million of them took most
// of a second, all in the plan's last frame.
class KeyIndex {
 public:
  static constexpr size_t kNone = SIZE_MAX;
  // Stores `value` under `key` unless the key is there already; returns the value stored under it.
  size_t Insert(std::string_view key, size_t value) {
    // Growing here keeps at least half of the slots free, and Probe needs a free slot to end its
    // loop. With 64 slots, the 33rd key asks for 66 and doubles the table to 128.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Slot& s = slots_[Probe(slots_, key)];
    // A key that is already there keeps its first value. Callers recognise a duplicate by getting
    // back a number other than the one they passed.
    if (s.value == kNone) {
      s = {key, value};
      ++count_;
    }
    return s.value;
  }
  // The value stored under `key`, or kNone.
  size_t Find(std::string_view key) const { return slots_.empty() ? kNone : slots_[Probe(slots_, key)].value; }

 private:
  struct Slot {
    std::string_view key;
    // kNone marks a free slot, so it cannot be stored as a value.
    size_t value = kNone;
  };
  // The slot holding `key`, or the free one where it belongs.
  static size_t Probe(const std::vector<Slot>& slots, std::string_view key) {
    const size_t mask = slots.size() - 1;  // the size is a power of two, at most half used
    // Walks on from the hashed slot and wraps at the end: with 64 slots the mask is 63, and slot
    // 63 is followed by slot 0.
    for (size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask)
      if (slots[i].value == kNone || slots[i].key == key) return i;
  }
  // The size goes from 0 to 64 and then doubles, so it stays a power of two. Each key is probed
  // again because its place depends on the mask.
  void Grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(64, slots_.size() * 2)));
    for (const Slot& s : old)
      if (s.value != kNone) slots_[Probe(slots_, s.key)] = s;
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// The next line of a list text from `*pos` on: the same pieces as SplitLines, without holding them all.
bool NextLine(std::string_view text, size_t* pos, std::string_view* line) {
  // A position equal to the size still yields one last empty line: "a\n" gives "a" and "", and an
  // empty text gives one empty line. The position then becomes size + 1, which ends the walk.
  if (*pos > text.size()) return false;
  size_t end = text.find('\n', *pos);
  if (end == std::string_view::npos) end = text.size();
  *line = text.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

}  // namespace

UpdateRoots UpdateRoots::Current() {
  UpdateRoots r;
  r.dataRoot = WithSlash(Util::LocalDataRoot());
  r.packageRoot = WithSlash(Util::AppContentPath());
  // Selects how package files are read: through UrlRequest on Android, as plain files elsewhere.
  r.android = Util::platform() == "android";
  return r;
}

HotUpdate::HotUpdate(engine::Behaviour& owner, UpdateRoots roots, UpdateHooks hooks)
    : owner_(owner), roots_(std::move(roots)), hooks_(std::move(hooks)) {}

HotUpdate::~HotUpdate() = default;

// The body's type is part of the contract with the receiver: UPDATE_ASK carries a float in
// megabytes, UPDATE_START the string "count|bytes", and UPDATE_FAILURE either nothing or a string
// such as "Error" or "Timed out".
void HotUpdate::Notify(std::string_view name, std::any body) {
  if (hooks_.notify) {
    hooks_.notify(name, std::move(body));
  } else {
    AppFacade::Instance().SendMessageCommand(name, std::move(body));
  }
}

void HotUpdate::Analytics(const std::string& param) {
  if (hooks_.analytics) hooks_.analytics(param);
}

std::string HotUpdate::Stamp() const { return hooks_.stamp ? hooks_.stamp() : CurrentStamp(); }

std::string HotUpdate::BaseUrl() const { return QvUtil::GetUpdateUrl(); }

// ---- operations ----

void HotUpdate::CheckExtractResource() { owner_.StartCoroutine(RunResourceCheck()); }

// Starts over at the decision and not at the version fetch, so it works with the newverstr already
// held. The totals must go back to zero because PlanDownloads adds to them.
void HotUpdate::ResetUpdate() {
  downloadFileNums = 0;
  downloadFileSize = 0;
  inbox_->failed = false;
  downFailNum = 0;
  mustNum = 0;
  fileSize = 0;
  {
    // Worker threads insert into these containers from OnThreadCompleted, so clearing them needs
    // the lock.
    std::lock_guard lock(inbox_->mu);
    inbox_->files.clear();
    inbox_->finished.clear();
  }
  // A decision or plan still waiting for a frame sees the new number when it resumes and stops, so
  // it cannot add to the totals just cleared.
  ++decision_;
  mustUpdateFiles.clear();
  owner_.StartCoroutine(RunUpdateDecision());
}

// Carries on after UPDATE_ASK. It uses the plan left in mustUpdateFiles, mustNum and fileSize, so
// a finished PlanDownloads has to come first.
void HotUpdate::GotoUpdate() { owner_.StartCoroutine(RunDownload()); }

bool HotUpdate::IsDownOK(const std::string& file) const {
  std::lock_guard lock(inbox_->mu);
  return inbox_->finished.count(file) != 0;
}

// Works on the inbox alone and touches no HotUpdate, so a worker thread may call it after the
// update object is gone.
void HotUpdate::OnThreadCompleted(DownloadInbox& inbox, const NotiData& record) {
  if (record.evName == NotiConst::UPDATE_DOWNLOAD) {
    std::string file;
    // The pointer form of any_cast gives null for another type instead of throwing; the name then
    // stays empty.
    if (auto* s = std::any_cast<std::string>(&record.evParam)) file = *s;
    Log::Info("NotiConst.UPDATE_DOWNLOAD:" + file);
    std::lock_guard lock(inbox.mu);
    inbox.finished.insert(file);
    inbox.files.push_back(std::move(file));
  } else if (record.evName == NotiConst::THREAD_FAILURE) {
    Log::Info("下载失败1111");
    // A StalledTransfer names its file, which lets DownloadParallel retry just that one. Any other
    // failure sets the single flag that DownloadOne polls.
    if (auto* stalled = std::any_cast<StalledTransfer>(&record.evParam)) {
      std::lock_guard lock(inbox.mu);
      inbox.stalled.insert(stalled->file);
    } else {
      inbox.failed = true;
    }
  }
}

// ---- A, B ----

engine::Task HotUpdate::RunResourceCheck() {
  stage_ = "ResourceCheck";
  fs::path root = Folder(roots_.dataRoot);
  // Extraction writes version.txt after the listed files, so a run cut short before that point
  // leaves the root incomplete here and is repeated from the start.
  bool complete = engine::DirectoryExists(root) && engine::DirectoryExists(root / "lua") &&
                  engine::FileExists(root / kFilesTxt) && engine::FileExists(root / kVersionTxt);
  if (complete) {
    engine::Task next = RunBuildCheck();
    co_await next;
  } else {
    engine::Task next = RunExtraction();
    co_await next;
  }
}

engine::Task HotUpdate::RunBuildCheck() {
  stage_ = "BuildCheck";
  std::string packaged;
  engine::Task read = ReadPackageText(std::string(kBuildVersionTxt), &packaged);
  co_await read;
  engine::IoResult<std::string> local = engine::ReadAllText(roots_.dataRoot + std::string(kBuildVersionTxt));
  // The local file is the last one extraction writes. When it is missing or differs from the
  // package's, the data root belongs to an unfinished extraction or another build and is rebuilt.
  if (local.ok() && local.value() == packaged) {
    engine::Task next = RunVersionCheck();
    co_await next;
  } else {
    engine::Task next = RunExtraction();
    co_await next;
  }
}

// The name is taken by value because the coroutine keeps using it across waits. `out` must stay
// valid until the task ends, and an unreadable file gives an empty string.
engine::Task HotUpdate::ReadPackageText(std::string rel, std::string* out) {
  if (!roots_.android) {
    *out = engine::ReadAllText(roots_.packageRoot + rel).value_or("");
    co_return;
  }
  auto req = std::make_shared<engine::UrlRequest>(roots_.packageRoot + rel);
  co_await req;
  *out = req->error().empty() ? req->text() : std::string();
  engine::NextFrame frame;
  co_await frame;
}

// ---- C ----

bool HotUpdate::RecreateDataRoot() {
  fs::path root = Folder(roots_.dataRoot);
  if (engine::DirectoryExists(root)) {
    std::error_code ec;
    bool empty = fs::is_empty(root, ec);
    // The folder may be deleted when it carries the marker or is known to be empty. If the
    // emptiness test itself fails, ec is set and the folder counts as not empty.
    if (!engine::FileExists(root / kDataRootMarker) && !(empty && !ec)) {
      Log::Error("refusing to delete the data root '" + root.string() + "': it is not empty and was not made by " +
                 "this client (no " + std::string(kDataRootMarker) + " file in it); nothing was deleted");
      return false;
    }
    engine::IoStatus del = engine::DeleteRecursive(root);
    if (!del) {
      Log::Error("cannot delete the data root: " + del.error());
      return false;
    }
  }
  return EnsureDataRoot();
}

bool HotUpdate::EnsureDataRoot() {
  fs::path root = Folder(roots_.dataRoot);
  // An existing folder is accepted as it is, with or without the marker. The marker is written
  // only into a folder made here, which later allows RecreateDataRoot to delete it.
  if (engine::DirectoryExists(root)) return true;
  engine::IoStatus made = engine::CreateDirectories(root);
  if (made) made = engine::WriteAtomic(root / kDataRootMarker, std::string_view("made by the client\n"));
  if (!made) Log::Error("cannot create the data root: " + made.error());
  return made.ok();
}

// Puts one package file at the same relative path under the data root. Errors are logged and not
// returned, so the caller goes on with the next file.
engine::Task HotUpdate::ExtractFile(std::string rel) {
  std::string source = roots_.packageRoot + rel;
  std::string target = roots_.dataRoot + rel;
  MyDebugger::Log("正在解包文件:>" + source);
  EnsureParent(target);
  if (roots_.android) {
    auto req = std::make_shared<engine::UrlRequest>(source);
    co_await req;
    // An unreadable package file leaves an empty file in its place.
    std::vector<uint8_t> none;
    engine::IoStatus w = engine::WriteAtomic(target, req->error().empty() ? req->bytes() : none);
    if (!w) Log::Error(w.error());
    engine::NextFrame frame;
    co_await frame;
  } else {
    engine::IoStatus del = engine::DeleteRecursive(target);
    // The copy is tried only after a successful delete; otherwise the delete's error is the one
    // logged.
    engine::IoStatus copy = del ? engine::CopyFile(source, target) : del;
    if (!copy) Log::Error(copy.error());
  }
  // Ending each file with a frame wait lets the screen show the progress between files.
  engine::WaitForEndOfFrame end;
  co_await end;
}

engine::Task HotUpdate::RunExtraction() {
  stage_ = "Extraction";
  Analytics("event_start_unpack");
  if (!RecreateDataRoot()) co_return;
  engine::DeleteRecursive(roots_.dataRoot + std::string(kFilesTxt));
  Notify(NotiConst::EXTRACT_START, std::string("正在解包文件:>files.txt"));
  engine::Task list = ExtractFile(std::string(kFilesTxt));
  co_await list;

  std::vector<std::string> kept;
  std::string text = engine::ReadAllText(roots_.dataRoot + std::string(kFilesTxt)).value_or("");
  for (const std::string& line : SplitLines(text)) {
    // The test looks at the whole line, not just the path field. A line with neither "lua/" nor
    // "net/" is not unpacked and does not count in the progress total.
    if (line.find("lua/") == std::string::npos && line.find("net/") == std::string::npos) continue;
    std::optional<ResourceEntry> e = ParseResourceLine(line);
    if (!e) continue;
    kept.push_back(e->path);
  }
  const size_t n = kept.size();
  for (size_t i = 0; i < n; ++i) {
    // Sent before the path check, so a refused entry still counts: three entries give "1,3", "2,3"
    // and "3,3" even if one is skipped.
    Notify(NotiConst::EXTRACT_PROGRESS, std::to_string(i + 1) + "," + std::to_string(n));
    if (!engine::IsSafeRelativePath(kept[i])) {
      Log::Error("files.txt: refused to extract '" + kept[i] + "': the path leads outside the data root");
      continue;
    }
    engine::Task one = ExtractFile(kept[i]);
    co_await one;
  }
  // These come last on purpose: their presence tells the next start that the listed files have
  // been gone through. buildversion.txt closes the sequence because RunBuildCheck compares it.
  for (std::string_view control : {kVersionTxt, kBuildVersionTxt}) {
    engine::Task one = ExtractFile(std::string(control));
    co_await one;
  }
  Analytics("event_end_unpack");
  Notify(NotiConst::EXTRACT_FINISH, std::string("解包完成!!!"));
  engine::WaitForSeconds pause(0.1f);
  co_await pause;
  engine::Task next = RunVersionCheck();
  co_await next;
}

// ---- D ----

engine::Task HotUpdate::RunVersionCheck() {
  stage_ = "VersionCheck";
  stamp_ = Stamp();
  std::string url = BaseUrl() + std::string(kVersionTxt) + "?v=" + stamp_;
  MyDebugger::Log("LoadUpdate---->>>" + url);
  // A stored value of 0, which is also the default, selects 60 frames per second; any other value
  // selects 30.
  int rate = engine::PlayerPrefs::GetFloat(std::string(AppConst::AppPrefix) + "ratevalue", 0.0f) == 0.0f ? 60 : 30;

  auto req = std::make_shared<engine::UrlRequest>(url);
  co_await req;
  // Starts as true so that a failed fetch is logged with the request's own error and not as a
  // signature problem.
  bool trusted = true;
  if (req->error().empty()) {
    engine::Task verify =
        VerifySignature(BaseUrl() + std::string(kVersionTxt), std::string(kVersionTxt), req->bytes(), &trusted);
    co_await verify;
  }
  // Lets RunUpdateDecision send "Error" for a refused version file and an empty string for one
  // that could not be fetched.
  versionRefused_ = !trusted;
  if (!req->error().empty() || !trusted) {
    MyDebugger::Log("下载版本文件出错:{0}", trusted ? req->error() : std::string("signature"));
    QvUtil::isTiShen = 0;
    if (hooks_.hideProgress) hooks_.hideProgress(true);
    // The decision is started after a failure too: it either initializes the assets when updates
    // are off, or reports UPDATE_FAILURE when newverstr is empty.
    owner_.StartCoroutine(RunUpdateDecision());
  } else {
    newverstr = req->text();
    channels = ReviewEntries(newverstr);
    MyDebugger::Log("newverstr:" + newverstr);
    std::string build;
    engine::Task read = ReadPackageText(std::string(kBuildVersionTxt), &build);
    co_await read;
    // Has to equal a review entry character for character: subchannel "7" with build "120" matches
    // "7:120" but not "7:120 ". A match makes the decision skip the update.
    std::string current = QvUtil::GetSubChannel() + ":" + build;
    MyDebugger::Log("currChannel:" + current);
    bool review = std::find(channels.begin(), channels.end(), current) != channels.end();
    QvUtil::isTiShen = review ? 1 : 0;
    if (hooks_.hideProgress) hooks_.hideProgress(!review);
    MyDebugger::Log(review ? "该渠道正在提审！" : "正常启动游戏");
    owner_.StartCoroutine(RunUpdateDecision());
  }
  // The decision runs as a coroutine of its own, so these settings do not wait for the downloads
  // to end.
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Application::set_targetFrameRate(rate);
  if (engine::Player* p = engine::Player::Current()) p->SetTargetFrameRate(rate);
}

// ---- E ----

engine::Task HotUpdate::RunUpdateDecision() {
  stage_ = "UpdateDecision";
  // Compared with decision_ after the long waits below; a difference means that ResetUpdate has
  // started a newer decision and this one must stop.
  const unsigned decision = decision_;
  Analytics("event_start_check_ver");
  if (!AppConst::IsUpdate) {
    Log::Info("UpdateMode Close!");
    engine::Task init = InitializeAssets();
    co_await init;
    co_return;
  }
  if (newverstr.empty()) {
    MyDebugger::Log("版本文件读取失败，不更新");
    Notify(NotiConst::UPDATE_FAILURE, std::string(versionRefused_ ? "Error" : ""));
    co_return;
  }
  Notify(NotiConst::UPDATE_CHECK);
  stamp_ = Stamp();
  if (QvUtil::isTiShen != 0) {
    MyDebugger::Log("该渠道正在提审，不需要更新！");
    Notify(NotiConst::UPDATE_FINISH, std::string("NOT"));
    co_return;
  }
  int64_t localVersion = 0;
  if (!ReadVersions(&localVersion)) co_return;
  // Equal versions need no update either: with 12 on the server, a local 12 or 13 finishes with
  // "NOT" and a local 11 goes on.
  if (localVersion >= newver) {
    MyDebugger::Log("不需要更新！");
    Notify(NotiConst::UPDATE_FINISH, std::string("NOT"));
    co_return;
  }

  MyDebugger::Log("进入更新逻辑！");
  Analytics("event_end_check_ver");
  Analytics("event_start_update_ab");
  bool fetched = false;
  engine::Task list = FetchServerList(&fetched);
  co_await list;
  // FetchServerList has already sent the failure notice, so nothing is reported here.
  if (!fetched || decision != decision_) co_return;
  if (!EnsureDataRoot()) {
    Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
    co_return;
  }
  // Done before the space check in RunDownload, so the bytes of the leftovers count as free there.
  RemoveStalePartFiles(roots_.dataRoot);
  bool planned = false;
  engine::Task plan =
      PlanDownloads(engine::ReadAllText(roots_.dataRoot + std::string(kFilesTxt)).value_or(""), &planned);
  co_await plan;
  if (!planned || decision != decision_) co_return;

  engine::WaitForEndOfFrame end;
  co_await end;
  float megabytes = static_cast<float>(fileSize) * 9.536743e-7f;  // 2^-20: exactly 10 for 10 MB
  // Exactly 10485760 bytes give 10 and go on without a question. Anything measured above that ends
  // this coroutine after the notice, and the download waits for GotoUpdate.
  if (megabytes - 10.0f > 0.0f) {
    Notify(NotiConst::UPDATE_ASK, megabytes);
    co_return;
  }
  engine::Task download = RunDownload();
  co_await download;
}

engine::Task HotUpdate::FetchServerList(bool* fetched) {
  const unsigned decision = decision_;
  // Kept without the "?v=" stamp because VerifySignature puts the signature suffix after the file
  // name and then adds the stamp itself.
  const std::string listUrl = BaseUrl() + GameVersion + "/" + std::string(kFilesTxt);
  auto req = std::make_shared<engine::UrlRequest>(listUrl + "?v=" + stamp_);
  co_await req;
  if (decision != decision_) co_return;
  if (!req->isDone() || !req->error().empty()) {
    Notify(NotiConst::UPDATE_FAILURE);
    co_return;
  }
  bool trusted = false;
  engine::Task verify = VerifySignature(listUrl, GameVersion + "/" + std::string(kFilesTxt), req->bytes(), &trusted);
  co_await verify;
  if (decision != decision_) co_return;
  if (!trusted) {
    Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
    co_return;
  }
  filesText = req->text();
  *fetched = true;
}

engine::Task HotUpdate::InitializeAssets() {
  std::function<void()> done = hooks_.onResourceInited ? hooks_.onResourceInited : [] {};
  engine::Task init = hooks_.assetInitialize ? hooks_.assetInitialize(done) : engine::Task();
  // A task that is not valid means no loader took the callback, so it is called here. The hook
  // received a copy, which leaves `done` usable.
  if (init.valid()) {
    co_await init;
  } else {
    done();
  }
}

bool HotUpdate::ReadVersions(int64_t* localVersion) {
  std::string why;
  std::optional<VersionInfo> server = ParseVersionFile(newverstr, &why);
  engine::IoResult<std::string> localText = engine::ReadAllText(roots_.dataRoot + std::string(kVersionTxt));
  std::optional<VersionInfo> local;
  // The first problem found is the one reported: the local text is parsed only when the server's
  // is good and the local file could be read.
  if (!server) {
    why = "the server's version.txt: " + why;
  } else if (!localText) {
    why = localText.error();
  } else if (local = ParseVersionFile(localText.value(), &why); !local) {
    why = "the data root's version.txt: " + why;
  }
  if (!server || !local) {
    // Malformed like unreadable: the update is skipped rather than left hanging.
    Log::Error(why);
    Notify(NotiConst::UPDATE_FAILURE);
    return false;
  }
  // The members change only when both files parsed, so a malformed file leaves the previous values
  // in place.
  newver = server->packageVersion;
  GameVersion = WithoutLineBreaks(server->gameVersion);
  *localVersion = local->packageVersion;
  MyDebugger::Log("newver:{0}   oldver:{1}  gameversion:{2}", newver, *localVersion, GameVersion);
  return true;
}

// Indexes the local list by name, checks the whole server list, then compares each entry with the
// local list and the disk. The result is added to mustUpdateFiles, mustNum and fileSize, so these
// must be empty or zero at the start. `planned` stays false on a failure or a newer decision.
engine::Task HotUpdate::PlanDownloads(std::string localListText, bool* planned) {
  const unsigned decision = decision_;
  FrameBudget budget;
  // A vector would move its strings when it grows, and the index's views of short names would then
  // dangle; a deque does not move elements when appending.
  std::deque<ResourceEntry> localEntries;  // stable, for the index's keys
  KeyIndex local;                          // name -> its first entry
  std::string_view line;
  for (size_t pos = 0; NextLine(localListText, &pos, &line);) {
    if (std::optional<ResourceEntry> e = ParseResourceLine(line)) {
      const ResourceEntry& kept = localEntries.emplace_back(std::move(*e));
      if (local.Insert(kept.name, localEntries.size() - 1) != localEntries.size() - 1)
        Log::Error("files.txt: the data root's list names '" + kept.name + "' twice; the first line counts");
    }
    if (!budget.Spend(1)) continue;
    engine::NextFrame frame;
    co_await frame;
    if (decision != decision_) co_return;
  }

  std::vector<ResourceEntry> remote;
  std::vector<int64_t> sizes;
  int64_t listed = 0;  // bounds fileSize, which sums a subset of these
  // Everything is checked before anything is deleted.
  for (size_t pos = 0; NextLine(filesText, &pos, &line);) {
    std::optional<ResourceEntry> e = ParseResourceLine(line);
    // One bad path refuses the whole update, unlike extraction, which skips the entry and goes on.
    if (e && !engine::IsSafeRelativePath(TrimEnd(e->path))) {
      Log::Error("files.txt: refused the entry '" + e->name + "': its path '" + e->path +
                 "' leads outside the data root");
      Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
      co_return;
    }
    std::optional<int64_t> size = e ? ParseDecimal(e->size) : std::nullopt;
    if (e && (!size || *size < 0)) {
      Log::Error("files.txt: the entry '" + e->name + "' has the size '" + e->size + "', not a byte count");
      Notify(NotiConst::UPDATE_FAILURE);
      co_return;
    }
    // The total decides the size question: one that wraps would skip it, so it must fit.
    if (e && *size > std::numeric_limits<int64_t>::max() - listed) {
      Log::Error("files.txt: the sizes add up past a 64-bit byte count at the entry '" + e->name + "'");
      Notify(NotiConst::UPDATE_FAILURE);
      co_return;
    }
    if (e) {
      // Cannot overflow, because the size was compared with the room left, max - listed, before
      // anything was added.
      listed += *size;
      remote.push_back(std::move(*e));
      sizes.push_back(*size);
    }
    if (!budget.Spend(1)) continue;
    engine::NextFrame frame;
    co_await frame;
    if (decision != decision_) co_return;
  }

  stale_.clear();
  staleBytes_ = 0;
  largestFile_ = 0;
  std::unordered_set<std::string> staleSeen;
  KeyIndex recorded;                       // path -> its first entry; remote no longer moves
  mustUpdateFiles.reserve(remote.size());  // growing it moves every pair, in one frame
  for (size_t i = 0; i < remote.size(); ++i) {
    const ResourceEntry& e = remote[i];
    size_t units = kDiskUnits;
    std::string target = roots_.dataRoot + TrimEnd(e.path);
    EnsureParent(target);
    std::string md5 = Trim(e.md5);
    size_t known = local.Find(e.name);
    // An equal MD5 in the local list settles the entry without hashing the file. Otherwise the
    // file on disk is hashed, so files already fetched by an interrupted update are not fetched
    // again even though the local list is still the old one.
    bool current = known != KeyIndex::kNone && localEntries[known].md5 == md5;
    if (!current && engine::FileExists(target)) {
      int64_t length = engine::FileLength(target).value_or(0);
      units += static_cast<size_t>(length >> 16);
      current = DigestOrEmpty(target) == md5;
      // Deleted when the download starts, after the space check: a refused or declined update leaves
      // every file in place.
      if (!current && staleSeen.insert(target).second) {
        // A target listed twice is recorded once, so staleBytes_ does not count the same bytes
        // twice and overstate the space to be gained.
        stale_.push_back(target);
        staleBytes_ += length;
      }
    }
    if (!current) {
      // A path listed twice is counted twice but fetched once, as the lists have always been read.
      fileSize += sizes[i];
      largestFile_ = std::max(largestFile_, sizes[i]);
      ++mustNum;
      // Insert returns i only for the first entry with this path. The value has the form
      // "md5|path", which the download code splits at the first bar.
      if (recorded.Insert(e.path, i) == i) mustUpdateFiles.emplace_back(e.path, md5 + "|" + e.path);
      MyDebugger::Log("要更新文件：{0} 大小：{1}", e.path, sizes[i]);
    }
    if (!budget.Spend(units)) continue;
    engine::NextFrame frame;
    co_await frame;
    if (decision != decision_) co_return;
  }
  MyDebugger::Log("总共需更新{0}个文件，总大小：{1}", mustNum, fileSize);
  *planned = true;
}

bool HotUpdate::RoomForDownloads() const {
  if (!AppConst::UpdateSpaceCheck || mustNum == 0) return true;
  struct statvfs fsInfo {};
  if (::statvfs(Folder(roots_.dataRoot).c_str(), &fsInfo) != 0) {
    // Without a figure for the free space the check cannot decide, so it lets the update proceed.
    Log::Warning("cannot read the free space of " + roots_.dataRoot + "; the update goes on unchecked");
    return true;
  }
  // f_bavail counts the blocks open to unprivileged users in units of f_frsize: 1000 blocks of
  // 4096 bytes are 4096000 bytes.
  const int64_t free = static_cast<int64_t>(fsInfo.f_bavail) * static_cast<int64_t>(fsInfo.f_frsize);
  // A retry may start while the stalled transfer's temporary file still exists: room for the largest
  // one more per transfer in flight, and for the new control files.
  const int64_t inFlight = std::clamp<int64_t>(AppConst::UpdateParallel, 1, mustNum);
  // With UpdateParallel at 4 but two files to fetch, inFlight is 2; a largest file of 30 MB then
  // adds 60 MB, plus the list's size and 4096 bytes.
  const int64_t margin = largestFile_ * inFlight + static_cast<int64_t>(filesText.size()) + 4096;
  // Stops at the largest 64-bit value instead of wrapping to a negative need, which would pass the
  // comparison below.
  const int64_t need =
      fileSize > std::numeric_limits<int64_t>::max() - margin ? std::numeric_limits<int64_t>::max() : fileSize + margin;
  // The outdated files are still on disk now but are deleted before the first download, so their
  // bytes count as available.
  const int64_t available = free + staleBytes_;
  if (need <= available) return true;
  Log::Error("not enough free space for the update: it needs " + std::to_string(need) + " bytes (" +
             std::to_string(fileSize) + " to download and " + std::to_string(margin) +
             " for temporary files), the file system of " + roots_.dataRoot + " has " + std::to_string(free) +
             " bytes free (" + std::to_string(available) +
             " with the outdated files it replaces); nothing was deleted or downloaded");
  return false;
}

engine::Task HotUpdate::DeleteStaleFiles() {
  const unsigned decision = decision_;
  FrameBudget budget;
  // The list is taken over before the first wait, so a new plan can refill stale_ without
  // disturbing this loop.
  std::vector<std::string> stale = std::move(stale_);
  stale_.clear();
  for (const std::string& target : stale) {
    engine::DeleteRecursive(target);
    if (!budget.Spend(kDiskUnits)) continue;
    engine::NextFrame frame;
    co_await frame;
    if (decision != decision_) co_return;
  }
}

engine::Task HotUpdate::LoadUpdateKey() {
  // Set before any wait, so the key is loaded once per object and a failed load is not tried
  // again.
  keyLoaded_ = true;
  std::string source;
  if (!AppConst::UpdateKeyFile.empty()) {
    source = AppConst::UpdateKeyFile;
    engine::IoResult<std::string> text = engine::ReadAllText(source);
    if (!text) {
      // A configured key file that cannot be read is an error, not an absent key: keyError_ makes
      // VerifySignature refuse the update.
      keyError_ = "the update key " + source + " cannot be read: " + text.error();
      co_return;
    }
    updateKey_ = text.value();
  } else {
    source = roots_.packageRoot + std::string(kUpdateKeyFile);
    engine::Task read = ReadPackageText(std::string(kUpdateKeyFile), &updateKey_);
    co_await read;
    if (updateKey_.empty()) co_return;  // the package ships no key: no checks, as always
  }
  if (std::string why = CheckPublicKey(updateKey_); !why.empty()) {
    keyError_ = "the update key " + source + " is unusable: " + why;
    // The key is cleared but keyError_ stays set, so the check refuses files instead of being
    // skipped.
    updateKey_.clear();
  }
}

// Takes its strings and bytes by value because they are used again after waits. `ok` becomes true
// when no key is in use or when the signature matches.
engine::Task HotUpdate::VerifySignature(std::string fileUrl, std::string name, std::vector<uint8_t> bytes, bool* ok) {
  if (!keyLoaded_) {
    engine::Task load = LoadUpdateKey();
    co_await load;
  }
  *ok = updateKey_.empty() && keyError_.empty();
  if (*ok) co_return;
  // A key error goes straight to the refusal, without fetching a signature.
  std::string why = keyError_;
  if (why.empty()) {
    auto req = std::make_shared<engine::UrlRequest>(fileUrl + std::string(kSignatureSuffix) + "?v=" + stamp_);
    co_await req;
    // The signature is checked over the bytes exactly as received, not over decoded text.
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    why = !req->error().empty() ? "its signature file cannot be fetched: " + req->error()
                                : VerifyDetached(updateKey_, data, req->text());
  }
  *ok = why.empty();
  if (!*ok) Log::Error("update refused: " + name + " from " + fileUrl + " is not signed by the update key: " + why);
}

// ---- F ----

engine::Task HotUpdate::RunDownload() {
  stage_ = "Download";
  const unsigned decision = decision_;
  // Comes before the deletion, so an update refused for lack of space leaves the outdated files
  // usable.
  if (!RoomForDownloads()) {
    Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
    co_return;
  }
  engine::Task clean = DeleteStaleFiles();
  co_await clean;
  if (decision != decision_) co_return;
  Notify(NotiConst::UPDATE_START, std::to_string(mustNum) + "|" + std::to_string(fileSize));
  // A new stamp, since UPDATE_ASK may have held the download back for a long time.
  stamp_ = Stamp();
  // Works on a copy because ResetUpdate can clear mustUpdateFiles while this coroutine waits.
  std::vector<std::pair<std::string, std::string>> files = mustUpdateFiles;
  if (AppConst::UpdateParallel > 1) {
    bool ok = false;
    engine::Task all = DownloadParallel(std::move(files), &ok);
    co_await all;
    if (!ok) {
      if (hooks_.stopWatchdog) hooks_.stopWatchdog();  // no stall reports from transfers still running
      co_return;
    }
    // The parallel path has fetched everything; emptying the moved-from vector makes the
    // one-by-one loop below do nothing.
    files.clear();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& value = files[i].second;
    size_t bar = value.find('|');
    bool ok = false;
    engine::Task one = DownloadOne(value.substr(0, bar), value.substr(bar + 1), &ok);
    co_await one;
    if (!ok) co_return;
  }
  engine::WaitForEndOfFrame end;
  co_await end;
  // Reached only after every planned file has passed its MD5 check. A download cut short leaves
  // the old version.txt, so the next start sees the older version and decides again.
  engine::IoStatus w =
      engine::WriteAtomic(roots_.dataRoot + std::string(kVersionTxt), FormatVersionFile({newver, GameVersion, {}}));
  if (w) w = engine::WriteAtomic(roots_.dataRoot + std::string(kFilesTxt), filesText);
  if (!w) {
    Log::Error(w.error());
    Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
    co_return;
  }
  Analytics("event_end_update_ab");
  Notify(NotiConst::UPDATE_FINISH);
  if (hooks_.stopWatchdog) hooks_.stopWatchdog();
  MyDebugger::Log("finish Update Resource Version: {0}", Util::Now());
}

engine::Task HotUpdate::DownloadOne(std::string remoteMd5, std::string rel, bool* ok) {
  rel = TrimEnd(rel);
  // This exact string is both the target and the key under which the worker reports completion, so
  // IsDownOK must be asked with it.
  const std::string local = roots_.dataRoot + rel;
  const std::string fileUrl = BaseUrl() + GameVersion + "/" + rel;
  const std::string url = fileUrl + "?v=" + stamp_;
  downFailNum = 0;
  inbox_->failed = false;
  currentFile = rel;
  Log::Info("准备下载" + fileUrl);
  if (hooks_.beginDownload) hooks_.beginDownload(url, local);
  for (;;) {
    engine::WaitForEndOfFrame poll;
    co_await poll;
    // Completion is looked at before failure, so a file that has arrived wins over a failure
    // reported in the same frame.
    if (IsDownOK(local)) {
      engine::WaitForEndOfFrame settle;
      co_await settle;
      ++downloadFileNums;
      currentFile.clear();
      int64_t length = engine::FileLength(local).value_or(0);
      downloadFileSize += length;
      Log::Info("下载文件：" + local + "完成，" + std::to_string(length) + "  " + std::to_string(downloadFileSize) +
                "/" + std::to_string(fileSize));
      *ok = DigestOrEmpty(local) == remoteMd5;
      // A wrong digest ends the update at once; only failed transfers are retried.
      if (!*ok) {
        Log::Error("MD5错误，下载失败。");
        Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
      }
      co_return;
    }
    if (!inbox_->failed.load()) continue;
    // Failures 1 to 3 find the counter at 0, 1 and 2 and start a retry. The fourth finds 3 and
    // gives up, so a file gets four attempts.
    if (downFailNum == 3) {
      Log::Error("下载超过3次，更新失败。");
      Notify(NotiConst::UPDATE_FAILURE, std::string("Timed out"));
      inbox_->failed = false;
      co_return;
    }
    Log::Error("下载失败，重新下载" + fileUrl);
    if (hooks_.beginDownload) hooks_.beginDownload(url, local);
    inbox_->failed = false;
    ++downFailNum;
  }
}

engine::Task HotUpdate::DownloadParallel(std::vector<std::pair<std::string, std::string>> files, bool* ok) {
  struct Transfer {
    std::string remoteMd5, fileUrl, url;
    int failures = 0;
  };
  // Every file is queued at once: the worker keeps AppConst::UpdateParallel of them in flight and starts
  // the next the moment one ends, so the transfers do not wait for frames.
  const size_t limit = files.size();
  std::map<std::string, Transfer> inFlight;  // by local path
  // The map sorts by path; this vector keeps the order of the list for handling results.
  std::vector<std::string> order;            // local paths in list order, for handling
  size_t next = 0;
  *ok = false;
  while (next < files.size() || !inFlight.empty()) {
    while (inFlight.size() < limit && next < files.size()) {
      const std::string& value = files[next++].second;
      const size_t bar = value.find('|');
      const std::string rel = TrimEnd(value.substr(bar + 1));
      const std::string local = roots_.dataRoot + rel;
      Transfer t{value.substr(0, bar), BaseUrl() + GameVersion + "/" + rel, {}};
      t.url = t.fileUrl + "?v=" + stamp_;
      Log::Info("准备下载" + t.fileUrl);
      if (hooks_.beginDownload) hooks_.beginDownload(t.url, local);
      inFlight.emplace(local, std::move(t));
      order.push_back(local);
    }
    engine::WaitForEndOfFrame poll;
    co_await poll;
    std::vector<std::string> finished, stalled;
    {
      // The lock covers only the sorting of reports. Hashing, notices and retries come after it,
      // so worker threads are not held up by them.
      std::lock_guard lock(inbox_->mu);
      // A finished file counts as done even if it was also reported stalled. A stall report is
      // erased when taken, so it leads to one retry.
      for (const std::string& local : order) {
        if (inbox_->finished.count(local)) finished.push_back(local);
        else if (inbox_->stalled.erase(local)) stalled.push_back(local);
      }
    }
    for (const std::string& local : finished) {
      Transfer& t = inFlight.at(local);
      ++downloadFileNums;
      int64_t length = engine::FileLength(local).value_or(0);
      downloadFileSize += length;
      Log::Info("下载文件：" + local + "完成，" + std::to_string(length) + "  " + std::to_string(downloadFileSize) +
                "/" + std::to_string(fileSize));
      if (DigestOrEmpty(local) != t.remoteMd5) {
        Log::Error("MD5错误，下载失败。");
        Notify(NotiConst::UPDATE_FAILURE, std::string("Error"));
        // Other transfers may still be running at this point; RunDownload stops the watchdog when
        // `ok` is false.
        co_return;
      }
      // `t` refers to this map entry, so the entry may go only after its last use.
      inFlight.erase(local);
      std::erase(order, local);
    }
    for (const std::string& local : stalled) {
      Transfer& t = inFlight.at(local);
      // Counted per file, with the same limit as in DownloadOne: three retries, and the fourth
      // stall of one file ends the whole update.
      if (t.failures == 3) {
        Log::Error("下载超过3次，更新失败。");
        Notify(NotiConst::UPDATE_FAILURE, std::string("Timed out"));
        co_return;
      }
      Log::Error("下载失败，重新下载" + t.fileUrl);
      if (hooks_.beginDownload) hooks_.beginDownload(t.url, local);
      ++t.failures;
    }
  }
  *ok = true;
}
