// HotUpdate: the game manager's resource check, first-start extraction and hot update, a chain of
// stepwise tasks run on the game manager (one task per stage):
//   A RunResourceCheck   data root complete?            -> B, else C
//   B RunBuildCheck      package and data root "buildversion.txt" equal? -> D, else C
//   C RunExtraction      fresh data root, "lua/" and "net/" files and the control files copied -> D
//   D RunVersionCheck    server "version.txt", review test, frame rate  -> starts E
//   E RunUpdateDecision  versions compared, server "files.txt", what to download (by MD5) -> F or ask
//   F RunDownload        one file at a time through the download worker (or up to AppConst::UpdateParallel
//                        at once), MD5 checks, retries, control files
// Every stage reports through notifications (UpdateHooks::notify, the registry by default). E plans a
// long list over several frames; ResetUpdate supersedes a decision still running, which then stops quietly.
//
// Safety: a list path that is absolute, holds "..", a backslash or a drive letter is never written,
// downloaded or deleted (the update ends with "UpdateFailure" "Error"); the data root is deleted only
// when this client made it (it holds kDataRootMarker) or when it is empty; "version.txt" and
// "files.txt" are always replaced atomically, and only at the end of a complete download.
//
// Integrity (opt-in): with a public key (AppConst::UpdateKeyFile, or kUpdateKeyFile in the package
// root) "version.txt" and "files.txt" are each accepted only with a valid detached signature fetched
// beside them (same stamp), checked before they are parsed; a refusal ends the update with
// "UpdateFailure" "Error" before anything is deleted. Each file has its own signature over its own bytes,
// so one file's signature never vouches for another. Free space: when the download starts, before the
// outdated files are deleted (they wait for it, so a declined or refused update keeps them), the
// planned download (plus room for one more transfer's temporary file) must fit the data root's file
// system (AppConst::UpdateSpaceCheck); otherwise "UpdateFailure" "Error". A transfer that hits a full
// disk leaves no partial file (engine/io/http_client.h) and fails its MD5 check like any other.
//
// Threading: stages run on the main thread. OnThreadCompleted runs on the download worker's threads and
// touches only the shared inbox (a locked list and an atomic flag), which outlives the HotUpdate so a
// late report after shutdown is harmless. Lifetime: owned by the game manager; its tasks end with it.
#pragma once
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/task.h"
#include "shell/base/thread_event.h"

// Where the update reads and writes, each ending with "/".
struct UpdateRoots {
  std::string dataRoot;     // writable copy of the resources
  std::string packageRoot;  // files shipped in the package; a "jar:file://" URL on Android
  bool android = false;     // package root read through the URL reader, one file per frame

  // The live host's roots: Util::LocalDataRoot() and Util.AppContentPath().
  static UpdateRoots Current();
};

// What the update asks of its neighbours. Empty members do nothing (assetInitialize: the callback runs
// at once; notify: AppFacade routing).
struct UpdateHooks {
  std::function<void(const std::string& param)> analytics;  // analytics action "shushu" with `param`
  std::function<void(bool show)> hideProgress;              // UILoading.HideProgress
  std::function<engine::Task(std::function<void()> onDone)> assetInitialize;
  std::function<void(std::string_view name, std::any body)> notify;
  std::function<void(const std::string& url, const std::string& file)> beginDownload;
  std::function<void()> stopWatchdog;      // the download worker's StopTimer
  std::function<void()> onResourceInited;  // the script start
  std::function<std::string()> stamp;      // "?v=" stamp; CurrentStamp() when empty
};

// Finished files and the stall flag, shared with the download worker's threads.
struct DownloadInbox {
  std::mutex mu;
  std::vector<std::string> files;            // guarded by mu; in the order reported
  std::unordered_set<std::string> finished;  // guarded by mu; the same paths, for IsDownOK
  std::unordered_set<std::string> stalled;   // guarded by mu; parallel transfers reported stalled
  std::atomic<bool> failed{false};
};

class HotUpdate {
 public:
  static constexpr std::string_view kDataRootMarker = ".qvdataroot";

  HotUpdate(engine::Behaviour& owner, UpdateRoots roots, UpdateHooks hooks);
  ~HotUpdate();
  HotUpdate(const HotUpdate&) = delete;
  HotUpdate& operator=(const HotUpdate&) = delete;

  void CheckExtractResource();  // A
  // Clears the counters and lists (keeps newverstr) and runs the decision E again.
  void ResetUpdate();
  void GotoUpdate();  // F, after the size question
  bool IsDownOK(const std::string& file) const;
  // The download worker's result callback; any thread.
  static void OnThreadCompleted(DownloadInbox& inbox, const NotiData& record);
  const std::shared_ptr<DownloadInbox>& inbox() const { return inbox_; }
  const UpdateRoots& roots() const { return roots_; }

  // The update state, read by tests and scripts (main thread).
  std::string newverstr;
  std::vector<std::string> channels;
  std::string GameVersion = "1000";
  int64_t newver = 0;
  std::string filesText;
  std::vector<std::pair<std::string, std::string>> mustUpdateFiles;  // path -> md5 "|" path, list order
  int mustNum = 0;
  int64_t fileSize = 0;
  int downloadFileNums = 0;
  int64_t downloadFileSize = 0;
  int downFailNum = 0;
  std::string currentFile;  // the file one-at-a-time downloading waits for; empty between files
  // The stage last entered ("ResourceCheck", "BuildCheck", "Extraction", "VersionCheck", "UpdateDecision",
  // "Download"); empty before the first. Tools read it; the notifications say how a stage ended.
  const char* stage() const { return stage_; }
  // The download worker reported a stall for the file in flight.
  bool downFail() const { return inbox_->failed.load(); }

 private:
  engine::Task RunResourceCheck();
  engine::Task RunBuildCheck();
  engine::Task RunExtraction();
  engine::Task RunVersionCheck();
  engine::Task RunUpdateDecision();
  engine::Task RunDownload();
  engine::Task DownloadOne(std::string remoteMd5, std::string rel, bool* ok);
  // The same per file, up to AppConst::UpdateParallel transfers in flight, finished files handled at
  // the next frame end.
  engine::Task DownloadParallel(std::vector<std::pair<std::string, std::string>> files, bool* ok);
  // Decision steps 8-9: the server's list, its signature checked when a key is set; `*fetched` stays
  // false when the stage must end (the failure is already sent) or a newer decision has started.
  engine::Task FetchServerList(bool* fetched);
  // Updates off: the asset manager's Initialize, then the script start.
  engine::Task InitializeAssets();
  // Decision step 6: newver, GameVersion and the data root's version; false (failure sent) when one of
  // them is unreadable or not a number.
  bool ReadVersions(int64_t* localVersion);

  // Package-root reads and copies: plain files, or the URL reader with its frame waits on Android.
  engine::Task ReadPackageText(std::string rel, std::string* out);
  engine::Task ExtractFile(std::string rel);
  // Deletes the data root (only one this client made) and makes it afresh; false when refused.
  bool RecreateDataRoot();
  bool EnsureDataRoot();
  // Decision steps 9-10, spread over frames for a long list; `*planned` stays false when the stage must
  // end (the failure is already sent) or a newer decision has started.
  engine::Task PlanDownloads(std::string localListText, bool* planned);
  // Whether the planned files fit the data root's free space (true when the check is off).
  bool RoomForDownloads() const;
  engine::Task DeleteStaleFiles();
  // `*ok`: no key is configured, or `bytes` (fetched from fileUrl, without its query) carry a valid
  // signature; otherwise the refusal naming `name` is logged.
  engine::Task VerifySignature(std::string fileUrl, std::string name, std::vector<uint8_t> bytes, bool* ok);
  engine::Task LoadUpdateKey();

  void Notify(std::string_view name, std::any body = std::string());
  void Analytics(const std::string& param);
  std::string Stamp() const;
  std::string BaseUrl() const;

  engine::Behaviour& owner_;
  UpdateRoots roots_;
  UpdateHooks hooks_;
  std::shared_ptr<DownloadInbox> inbox_ = std::make_shared<DownloadInbox>();
  std::string stamp_;
  const char* stage_ = "";
  unsigned decision_ = 0;  // bumped by ResetUpdate: an older decision still planning stops
  bool keyLoaded_ = false;
  std::string updateKey_;           // PEM; empty: no signature checks
  std::string keyError_;            // a configured key that is unusable: every check fails with this
  bool versionRefused_ = false;     // the version file failed its signature check
  std::vector<std::string> stale_;  // planned deletions, done once the space check passed
  int64_t staleBytes_ = 0;
  int64_t largestFile_ = 0;
};
