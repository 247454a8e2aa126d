/*
 * These tests run the update through the game manager against a local HTTP server, then compare
 * the recorded notifications, the files in the data root, the request counts and the log with
 * exact expectations. A test usually fills the data root, publishes a version and its list, starts
 * the client and lets the player run until the outcome is known. The version text reads
 * number|folder: the number decides whether the server is newer, and the folder is where the list
 * and the files are requested. Each list line reads name|md5|size|path. Cases that loop wipe the
 * data root and reset the counters they compare, because the fixture and server outlive a single
 * pass.
 */
#include "shell/update/hot_update.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/extras/crash_reporter.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/platform/application.h"
#include "engine/platform/host_settings.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"
#include "shell/update/request_stamp.h"
#include "shell/update/thread_manager.h"
#include "tests/shell/hot_update_fixture.h"
#include "tests/support/fake_watchdog_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

using namespace qv_hot_update_test;

// ---- request stamp ----

TEST(RequestStamp, UsesTwelveHourClock) {
  // Hours 0 and 12 both print as 12, and 13 prints as 01, so two stamps taken twelve hours apart
  // are identical. The stamp therefore neither sorts by time nor identifies a moment within the
  // day.
  struct Case {
    int hour;
    const char* stamp;
  };
  for (Case c : {Case{0, "20240305120708"}, Case{9, "20240305090708"}, Case{12, "20240305120708"},
                 Case{13, "20240305010708"}, Case{23, "20240305110708"}}) {
    std::tm t{};
    // std::tm counts years from 1900 and months from zero, so 124 and 2 mean March 2024, printed
    // as 202403.
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = c.hour, t.tm_min = 7, t.tm_sec = 8;
    EXPECT_EQ(FormatStamp(t), c.stamp) << c.hour;
  }
}

// ---- the update through the game manager ----

TEST_F(HotUpdateTest, FirstStartExtractsLuaAndNetFilesThenChecksTheVersion) {
  // The served number equals the packaged one, so the run that extracts also ends with "NOT" and
  // downloads nothing.
  Serve("1|1000", "1000", {});
  Boot();
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(Named("ExtractStart"), (std::vector<Noti>{{"ExtractStart", "正在解包文件:>files.txt"}}));
  // The text is done,total. The total is 2 because only the lua and net entries are unpacked; the
  // ui bundle is left out of the count as well as out of the copy.
  EXPECT_EQ(Named("ExtractProgress"), (std::vector<Noti>{{"ExtractProgress", "1,2"}, {"ExtractProgress", "2,2"}}));
  EXPECT_EQ(Named("ExtractFinish"), (std::vector<Noti>{{"ExtractFinish", "解包完成!!!"}}));
  EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateFinish", "NOT"}}));

  EXPECT_EQ(Read(DataRoot() / "lua/main.bytes"), "print(1)");
  EXPECT_EQ(Read(DataRoot() / "net/proto.bytes"), "pb");
  EXPECT_FALSE(fs::exists(DataRoot() / "ui/panel.assetbundle"));  // stays in the package
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");
  EXPECT_EQ(Read(DataRoot() / "buildversion.txt"), "build-1");
  // The whole list is compared, so an additional event, or one sent in another order, fails here
  // too.
  EXPECT_EQ(analytics, (std::vector<std::string>{"event_startup", "event_start_unpack", "event_end_unpack",
                                                 "event_start_check_ver"}));
  EXPECT_EQ(progressShown, (std::vector<bool>{true}));
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST_F(HotUpdateTest, StoredRateValueChoosesThirtyFrames) {
  // The preference has to be stored before the client boots. Without it the same start ends at 60
  // frames, as the first-start test shows.
  engine::PlayerPrefs::SetFloat("quelt_windows_ratevalue", 1.0f);
  // A complete data root of the same build skips extraction, which also shows that the frame rate
  // does not depend on unpacking.
  ExtractedDataRoot();
  Serve("1|1000", "1000", {});
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(Saw("ExtractStart"));
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
}

class IncompleteDataRoot : public HotUpdateTest, public ::testing::WithParamInterface<const char*> {};

// Any one of the three missing entries makes the data root count as incomplete. The stale file
// tells a wipe from a plain overwrite: it is in no list, so only deleting the folder can remove
// it.
TEST_P(IncompleteDataRoot, IsDeletedAndExtractedAgain) {
  ExtractedDataRoot();
  Write(DataRoot() / "stale.bin", "old");
  // remove_all handles both kinds of parameter, the lua folder and the two single files.
  fs::remove_all(DataRoot() / GetParam());
  Serve("1|1000", "1000", {});
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Saw("ExtractStart"));
  EXPECT_FALSE(fs::exists(DataRoot() / "stale.bin"));
  EXPECT_TRUE(fs::exists(DataRoot() / GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Missing, IncompleteDataRoot, ::testing::Values("lua", "files.txt", "version.txt"));

TEST_F(HotUpdateTest, BuildIdentifierDecidesBetweenKeepingAndWiping) {
  struct Case {
    const char* localBuild;
    bool extracted;
  };
  // A trailing line break is a different build: the identifier is compared as stored.
  for (Case c : {Case{"build-1", false}, Case{"build-0", true}, Case{"build-1\n", true}}) {
    SCOPED_TRACE(c.localBuild);
    fs::remove_all(DataRoot());
    ExtractedDataRoot("1|1000", c.localBuild);
    // This marker shows whether the folder was kept. Extraction leaves ui files in the package, so
    // it would not put the marker back after a wipe.
    Write(DataRoot() / "ui/downloaded.assetbundle", "from an earlier update");
    Serve("1|1000", "1000", {});
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Saw("ExtractStart"), c.extracted);
    EXPECT_EQ(fs::exists(DataRoot() / "ui/downloaded.assetbundle"), !c.extracted);
  }
}

TEST_F(HotUpdateTest, ForeignFolderAsDataRootIsNeverDeleted) {
  engine::ScopedLogCapture log;
  Write(DataRoot() / "my-photos/cat.jpg", "meow");  // incomplete, not made by the client
  Serve("1|1000", "1000", {});
  Boot();
  // The run is bounded by a frame count instead of an end notification, since the checks concern
  // what must not happen during these frames.
  player->RunFrames(30);
  EXPECT_EQ(Read(DataRoot() / "my-photos/cat.jpg"), "meow");
  EXPECT_FALSE(Saw("ExtractStart"));
  // One message over thirty frames: the refusal is not repeated frame after frame.
  EXPECT_EQ(log.Count("refusing to delete the data root"), 1);
}

TEST_F(HotUpdateTest, ReviewEntryMustMatchSubChannelAndBuildExactly) {
  struct Case {
    const char* build;
    bool review;
  };
  for (Case c : {Case{"build-1", true}, Case{"build-1\n", false}}) {
    SCOPED_TRACE(c.build);
    // The package and the data root must carry the same build text. If they differed, the data
    // root would be wiped and extracted again before the version check, and the case would test
    // something else.
    Package(packageFiles, "1|1000", c.build);
    fs::remove_all(DataRoot());
    ExtractedDataRoot("1|1000", c.build);
    Res changed{"lua/main.bytes", "print(2)"};
    // The third and later fields of the version text are channel:build entries. Here 0:build-1
    // matches the first case, while the same build with a line break matches neither entry.
    Serve("2|v2|9:other|0:build-1", "v2", {changed});
    server.ClearRequests();
    // Values are appended at each start, so without clearing, the second pass would also see the
    // first pass's entry.
    progressShown.clear();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(QvUtil::isTiShen, c.review ? 1 : 0);
    EXPECT_EQ(progressShown, (std::vector<bool>{!c.review}));
    // In review the newer version 2 is ignored before the list is requested. In the other case the
    // list is fetched once and the update goes ahead.
    EXPECT_EQ(server.CountRequests("/v2/files.txt"), c.review ? 0 : 1);
    if (c.review) {
      EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateFinish", "NOT"}}));
    }
  }
}

TEST_F(HotUpdateTest, LocalVersionNotOlderMeansNoUpdate) {
  // One equal and one higher local number. Neither counts as older than the server's 2, so the
  // check ends before the list is requested, although the server's list holds a changed file.
  for (const char* local : {"2|v2", "3|v3"}) {
    SCOPED_TRACE(local);
    fs::remove_all(DataRoot());
    ExtractedDataRoot(local);
    Serve("2|v2", "v2", {{"lua/main.bytes", "print(2)"}});
    server.ClearRequests();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateFinish", "NOT"}}));
    EXPECT_EQ(server.CountRequests("/v2/files.txt"), 0);
  }
}

TEST_F(HotUpdateTest, TenMegabytesDownloadAtOnceOneByteMoreAsksFirst) {
  // The limit itself still downloads without asking: 2 x 5242880 is 10485760 bytes, exactly 10 MB.
  // With extra = 1 the total is 10485761 and the player is asked.
  for (int64_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    // Small files whose list claims 10 MB between them.
    std::vector<Res> files = {{"ui/a.assetbundle", "aaa", 5 * 1024 * 1024},
                              {"ui/b.assetbundle", "bb", 5 * 1024 * 1024 + extra}};
    // The bodies are three and two bytes long while the list claims megabytes. The update still
    // finishes, so the listed size feeds the total and the question but is not held against the
    // body.
    Serve("2|v2", "v2", files);
    StartClient();
    ASSERT_TRUE(RunToEnd());
    if (extra == 0) {
      EXPECT_FALSE(Saw("UpdateAsk"));
    } else {
      // The question carries megabytes as a float: 10485761 / 1048576 is just above 10 and prints
      // as 10.000001.
      EXPECT_EQ(Named("UpdateAsk"), (std::vector<Noti>{{"UpdateAsk", "float:" + std::to_string(10.000001f)}}));
      EXPECT_FALSE(Saw("UpdateStart"));
      // The question ends the first run without a download. GotoUpdate is the consent, and
      // clearing the record first leaves only the notifications of the continued run for the
      // checks below.
      ClearSeen();
      gm->GotoUpdate();
      ASSERT_TRUE(RunToEnd());
    }
    // UpdateStart carries count|bytes, using the sizes from the list: 2|10485760 or 2|10485761.
    EXPECT_EQ(Named("UpdateStart"), (std::vector<Noti>{{"UpdateStart", "2|" + std::to_string(10485760 + extra)}}));
    EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
    EXPECT_EQ(Read(DataRoot() / "ui/b.assetbundle"), "bb");
  }
}

TEST_F(HotUpdateTest, NewerVersionWithoutChangedFilesWritesTheControlFiles) {
  ExtractedDataRoot();
  Serve("2|v2", "v2", packageFiles);  // same files as the local list
  Boot();
  ASSERT_TRUE(RunToEnd());
  // An empty plan still passes through start and finish, with 0|0. That path stores the new
  // version text; otherwise the next start would find the server newer again.
  EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateStart", "0|0"}, {"UpdateFinish", ""}}));
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
  EXPECT_EQ(Read(DataRoot() / "files.txt"), ListOf(packageFiles));
  EXPECT_EQ(analytics.back(), "event_end_update_ab");
}

TEST_F(HotUpdateTest, FileAlreadyHoldingTheServersDigestIsNotFetched) {
  ExtractedDataRoot();
  Res same{"lua/main.bytes", "print(2)"};
  // The lists disagree on this file, so the file on disk is hashed. Its digest already equals the
  // server's, which takes it out of the plan.
  Write(DataRoot() / same.path, same.content);  // the local list still records print(1)
  Res changed{"net/proto.bytes", "pb2"};
  Serve("2|v2", "v2", {same, changed});
  Boot();
  ASSERT_TRUE(RunToEnd());
  // Only net/proto.bytes remains, and its content pb2 is three bytes long, hence 1|3.
  EXPECT_EQ(Named("UpdateStart"), (std::vector<Noti>{{"UpdateStart", "1|3"}}));
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 0);
  EXPECT_EQ(Read(DataRoot() / changed.path), "pb2");
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
}

TEST_F(HotUpdateTest, NameListedTwiceInTheLocalListCountsItsFirstLine) {
  engine::ScopedLogCapture log;
  ExtractedDataRoot();  // the disk holds print(1)
  Res offered{"lua/main.bytes", "print(2)"};
  Res stale{"lua/main.bytes", "print(1)"};
  // The first line claims the server's digest, so the lists agree and the disk is never hashed; the
  // second line, were it to count, would send the file for a download.
  Write(DataRoot() / "files.txt", offered.Line() + "\n" + stale.Line() + "\n");
  Serve("2|v2", "v2", {offered});
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 0);
  // The update finishes although the disk still holds the older content. Agreement between the two
  // lists is enough to skip a file, so a wrong local list can hide an outdated file.
  EXPECT_EQ(Read(DataRoot() / stale.path), "print(1)");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "files.txt: the data root's list names 'lua/main.bytes' twice; the first line counts"));
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
}

TEST_F(HotUpdateTest, WindowsLineEndsInTheServerList) {
  ExtractedDataRoot();
  Res changed{"lua/main.bytes", "print(2)"};
  // The path is the last field of a line, so a carriage return left in place would end up in the
  // file name. The plain name found on disk below shows that it was removed.
  Serve("2|v2", "v2", {changed, {"ui/new.assetbundle", "n"}}, "\r\n");
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_EQ(Read(DataRoot() / "ui/new.assetbundle"), "n");
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
}

// A list far longer than a frame's share of the work: planned in time linear in its length and spread
// over frames, with the plan a short list would get (list order, local matches skipped, a path listed
// twice counted twice and recorded once).
TEST_F(HotUpdateTest, LongListIsPlannedOverSeveralFrames) {
  ExtractedDataRoot();
  constexpr int kLines = 30'000;  // the quadratic plan took half a minute on this many under ASan
  std::string remote, local = ListOf(packageFiles);
  std::vector<std::string> expected;
  int expectedNum = 0;
  for (int i = 0; i < kLines; ++i) {
    std::string path = "ui/f" + std::to_string(i) + ".assetbundle";
    std::string md5 = Md5(std::to_string(i));
    remote += path + "|" + md5 + "|1000|" + path + "\n";
    // A third of the lines also go into the local list with the same digest, so 10000 paths are
    // skipped and 20000 are left for the plan.
    if (i % 3 == 0) {
      local += path + "|" + md5 + "|1000|" + path + "\n";
      continue;
    }
    expected.push_back(path);
    ++expectedNum;
    // The same path is listed again under another name. Of the 30 values of i that qualify, 10
    // were already skipped as local matches, so 20 repeats raise the count to 20020 while the
    // paths stay at 20000.
    if (i % 1000 == 1) {
      remote += "again" + std::to_string(i) + "|" + md5 + "|1000|" + path + "\n";
      ++expectedNum;
    }
  }
  // None of the listed ui files is published. The run stops at the question, so no body is
  // requested.
  Write(DataRoot() / "files.txt", local);
  server.SetFile("/version.txt", "2|v2");
  server.SetFile("/v2/files.txt", remote);
  Boot();
  HotUpdate* update = gm->update();
  bool partial = false;  // a frame ended with the plan begun but not done
  ASSERT_TRUE(RunUntil([&] {
    // A size strictly between zero and the full plan means the planner stopped partway and resumed
    // later. Planning everything in one frame would leave partial false.
    size_t n = update->mustUpdateFiles.size();
    partial = partial || (n > 0 && n < expected.size());
    return Settled();
  }));
  EXPECT_TRUE(partial);
  ASSERT_EQ(UpdateSeen().size(), 2u);
  // 20020 entries of 1000 bytes make 20020000 bytes, which is over 10 MB, so the run ends with the
  // question.
  EXPECT_EQ(UpdateSeen()[1].name, "UpdateAsk");
  EXPECT_EQ(update->mustNum, expectedNum);
  EXPECT_EQ(update->fileSize, int64_t{1000} * expectedNum);
  ASSERT_EQ(update->mustUpdateFiles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(update->mustUpdateFiles[i].first, expected[i]) << i;
    // The second member starts with the 32 hex digits of the MD5 and one separator, so the path
    // begins at index 33.
    ASSERT_EQ(update->mustUpdateFiles[i].second.substr(33), expected[i]) << i;
  }
}

TEST_F(HotUpdateTest, LineBreakEndingTheServersVersionFileIsNotPartOfTheGameVersion) {
  // A single line feed, a Windows line end and two line feeds. If any of it stayed in the second
  // field, the list would be requested from a folder other than v2 and the update could not
  // finish.
  for (const char* version : {"2|v2\n", "2|v2\r\n", "2|v2\n\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(version)));
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    Serve(version, "v2", {{"lua/main.bytes", "print(2)"}});
    server.ClearRequests();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
    EXPECT_EQ(server.CountRequests("/v2/files.txt"), 1);
    EXPECT_EQ(Read(DataRoot() / "lua/main.bytes"), "print(2)");
    // The version text is stored without its line end, so later starts compare and reuse the
    // trimmed form.
    EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
  }
}

TEST_F(HotUpdateTest, UnreachableServerSkipsTheUpdate) {
  struct Case {
    const char* missing;
    int listRequests;
  };
  // With the version missing, the list is not requested at all. With the list missing, it is
  // requested once and not retried.
  for (Case c : {Case{"/version.txt", 0}, Case{"/v2/files.txt", 1}}) {
    SCOPED_TRACE(c.missing);
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    Serve("2|v2", "v2", {{"lua/main.bytes", "print(2)"}});
    server.SetFault(c.missing, qvtest::HttpFault::NotFound());
    server.ClearRequests();
    progressShown.clear();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    // A failure before the download carries an empty text, unlike the "Error" and "Timed out" of a
    // failed transfer.
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", ""}}));
    EXPECT_FALSE(Saw("UpdateStart"));
    EXPECT_EQ(progressShown, (std::vector<bool>{true}));
    EXPECT_EQ(server.CountRequests("/v2/files.txt"), c.listRequests);
    // The old version text stays, so a later start still sees the server as newer and can try
    // again.
    EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");
    // The fault belongs to the server, which is shared by both passes. Left in place, it would
    // make the second case fail on the version file before reaching the list.
    server.ClearFault(c.missing);
  }
}

TEST_F(HotUpdateTest, MalformedNumbersEndTheDecision) {
  struct Case {
    const char* version;
    const char* localVersion;
    std::vector<std::string> sizes;  // the list's sizes, one line each; empty: the real sizes
    bool fails = true;
  };
  // The sum of sizes is signed 64-bit. The largest value plus 1 cannot be represented, while
  // INT64_MAX - 1 plus 1 lands exactly on the maximum and has to be accepted.
  const std::string max = std::to_string(INT64_MAX);
  const Case cases[] = {
      {"two|v2", "1|1000", {}},
      {"2|v2", "one|1000", {}},
      {"2|v2", "1|1000", {"12kb"}},
      {"2|v2", "1|1000", {max, "1"}},                                   // would wrap negative: no question
      {"2|v2", "1|1000", {"1", max}},                                   // the overflow is on the last line
      {"2|v2", "1|1000", {std::to_string(INT64_MAX - 1), "1"}, false},  // adds up to the largest total
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.localVersion + " " + ::testing::PrintToString(c.sizes));
    fs::remove_all(DataRoot());
    ExtractedDataRoot(c.localVersion);
    Res changed{"lua/main.bytes", "print(2)"};
    Serve(c.version, "v2", {changed});
    std::string list;
    // The first line names the real changed file and later lines add files absent locally, so each
    // listed size enters the total. All of them reuse one digest, since no body is fetched in
    // these cases.
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      std::string path = k == 0 ? changed.path : "ui/extra" + std::to_string(k) + ".assetbundle";
      list += path + "|" + Md5(changed.content) + "|" + c.sizes[k] + "|" + path + "\n";
    }
    // An empty sizes list keeps the list published by Serve, so in those cases the version number
    // is the only malformed part.
    if (!list.empty()) server.SetFile("/v2/files.txt", list);
    StartClient();
    ASSERT_TRUE(RunToEnd());
    if (c.fails) {
      EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", ""}}));
      EXPECT_FALSE(Saw("UpdateStart"));
      EXPECT_EQ(Read(DataRoot() / "lua/main.bytes"), "print(1)");
    } else {
      // The largest total is far above 10 MB, so a correct sum ends in the question and not in a
      // failure.
      EXPECT_TRUE(Saw("UpdateAsk"));
      EXPECT_FALSE(Saw("UpdateFailure"));
    }
  }
}

TEST_F(HotUpdateTest, UpdatesSwitchedOffStartTheScriptsQuietly) {
  // The switch has to be off before the client boots.
  AppConst::IsUpdate = false;
  ExtractedDataRoot();
  Serve("2|v2", "v2", {{"lua/main.bytes", "print(2)"}});
  Boot();
  // No update notification is sent on this path, so the wait is for the game manager's own flag.
  ASSERT_TRUE(RunUntil([] { return GameManager::initialize; }, 10000));
  EXPECT_TRUE(UpdateSeen().empty());
  EXPECT_EQ(assetInits, 1);
  EXPECT_TRUE(scriptsStarted);
  EXPECT_EQ(server.CountRequests("/v2/files.txt"), 0);
}

TEST_F(HotUpdateTest, WrongBytesFailWithoutRetry) {
  struct Case {
    qvtest::HttpFault fault;
  };
  // Wrong bytes and a missing file end alike: one request, the MD5 error in the log and the text
  // "Error". Only a stalled transfer is tried again, as the StalledDownload tests show.
  for (Case c : {Case{qvtest::HttpFault::Wrong()}, Case{qvtest::HttpFault::NotFound()}}) {
    engine::ScopedLogCapture log;
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    Res changed{"lua/main.bytes", "print(2)"};
    Serve("2|v2", "v2", {changed, {"ui/later.assetbundle", "later"}});
    server.SetFault("/v2/lua/main.bytes", c.fault);
    server.ClearRequests();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
    EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 1);
    EXPECT_EQ(server.CountRequests("/v2/ui/later.assetbundle"), 0);  // the rest of the list is not fetched
    EXPECT_TRUE(log.Contains(LogLevel::Error, "MD5错误，下载失败。"));
    // The version text is written only after a complete update, so a failed one leaves 1|1000 in
    // place.
    EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");
    server.ClearFault("/v2/lua/main.bytes");
  }
}

TEST_F(HotUpdateTest, InterruptedUpdateResumesWithWhatIsMissing) {
  ExtractedDataRoot();
  std::vector<Res> files = {{"ui/one.assetbundle", "1"}, {"ui/two.assetbundle", "2"}, {"ui/three.assetbundle", "3"}};
  Serve("2|v2", "v2", files);
  // The fault applies to one request only. The first run therefore saves file one, fails on file
  // two and does not go on to file three.
  server.SetFault("/v2/ui/two.assetbundle", qvtest::HttpFault::Wrong().Times(1));
  Boot();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");  // control files untouched

  Restart();
  ASSERT_TRUE(RunToEnd());
  // Two files of one byte each are left. The local list is still the old one, so file one is
  // recognised by the digest of its content on disk.
  EXPECT_EQ(Named("UpdateStart"), (std::vector<Noti>{{"UpdateStart", "2|2"}}));
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_EQ(server.CountRequests("/v2/ui/one.assetbundle"), 1);
  // Once for the faulty answer of the first run and once after the restart.
  EXPECT_EQ(server.CountRequests("/v2/ui/two.assetbundle"), 2);
  for (const Res& r : files) EXPECT_EQ(Read(DataRoot() / r.path), r.content);
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
}

// A client killed mid-download leaves its temporary file; the next decision removes another process's
// leftovers and never a file this process's own transfers may be writing.
TEST_F(HotUpdateTest, LeftoverDownloadFilesOfAnotherProcessAreRemoved) {
  ExtractedDataRoot();
  Serve("2|v2", "v2", {{"ui/one.assetbundle", "1"}});
  fs::create_directories(DataRoot() / "ui");
  // The temporary name is the target path, then process id and a number joined by a dash, then
  // .part. The process id decides: a foreign one is removed, this process's own one stays.
  const fs::path stale = DataRoot() / "ui/one.assetbundle.999999999-0.part";
  const fs::path own = DataRoot() / ("ui/one.assetbundle." + std::to_string(::getpid()) + "-77.part");
  std::ofstream(stale) << "partial";
  std::ofstream(own) << "live";
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(own));
}

TEST_F(HotUpdateTest, PathOutsideTheDataRootIsRefusedBeforeAnythingIsDeleted) {
  // Parent steps, an absolute path, a backslash, a drive letter and a path that climbs out
  // halfway: lua/../../up.txt first returns to the root and then leaves it. Backslash and drive
  // forms are refused although POSIX would take them as ordinary names.
  for (const char* bad : {"../escaped.txt", "/tmp/qv_abs.txt", "lua\\win.txt", "c:/drive.txt", "lua/../../up.txt"}) {
    SCOPED_TRACE(bad);
    engine::ScopedLogCapture log;
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    Res changed{"lua/main.bytes", "print(2)"};
    Serve("2|v2", "v2", {changed});
    // The good entry comes first on purpose. A client that handled entries one by one would
    // already have deleted or requested lua/main.bytes when it met the bad one.
    server.SetFile("/v2/files.txt", ListOf({changed}) + "evil|" + Md5("x") + "|1|" + bad + "\n");
    StartClient();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
    EXPECT_EQ(log.Count("refused the entry 'evil'"), 1);
    EXPECT_EQ(Read(DataRoot() / "lua/main.bytes"), "print(1)");  // not deleted either
    EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 0);
    EXPECT_FALSE(fs::exists(tmp / "persist" / "escaped.txt"));
  }
}

// The simulated Android package: the package root is read through "jar:file://", one file per frame.
TEST_F(HotUpdateTest, AndroidExtractionReadsThePackageThroughTheUrlReader) {
  engine::ScopedLogCapture log;
  fs::path apk = tmp / "app.apk";
  {
    int err = 0;
    zip_t* z = zip_open(apk.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    std::vector<Res> listed = packageFiles;
    // The list names a file that the archive lacks, which raises the total to 3 and exercises a
    // failing read in the middle of extraction.
    listed.push_back({"lua/absent.bytes", "never packed"});
    std::map<std::string, std::string> entries = {
        {"files.txt", ListOf(listed)}, {"version.txt", "1|1000"}, {"buildversion.txt", "build-1"}};
    for (const Res& r : packageFiles) entries[r.path] = r.content;
    std::vector<std::string> keep;  // libzip reads the buffers at close
    for (const auto& [name, text] : entries) keep.push_back(text);
    // The sources are added in a second loop, once keep has its final size. A push_back could
    // reallocate the vector and move short strings stored inside it, leaving earlier pointers
    // dangling. Both loops walk the same map, so keep[k] matches the entry.
    size_t k = 0;
    for (const auto& [name, text] : entries) {
      zip_source_t* src = zip_source_buffer(z, keep[k].data(), keep[k].size(), 0);
      // Android keeps packaged files under assets/ in the APK, so the names in the archive carry
      // that prefix.
      ASSERT_GE(zip_file_add(z, ("assets/" + name).c_str(), src, ZIP_FL_OVERWRITE), 0);
      ++k;
    }
    ASSERT_EQ(zip_close(z), 0);
  }
  fs::remove_all(PackageRoot());  // nothing to copy from outside the package
  // The platform and package path are set before booting, so that the client picks its roots from
  // them.
  engine::Host().platform = engine::PlatformKind::android;
  engine::Host().applicationPackage = apk.string();
  Serve("1|1000", "1000", {});
  Boot();
  EXPECT_TRUE(gm->update()->roots().android);
  ASSERT_TRUE(RunToEnd());

  // The absent file counts as a step as well: a failed read does not stop the extraction or
  // shorten the total.
  EXPECT_EQ(Named("ExtractProgress"),
            (std::vector<Noti>{{"ExtractProgress", "1,3"}, {"ExtractProgress", "2,3"}, {"ExtractProgress", "3,3"}}));
  EXPECT_EQ(Read(DataRoot() / "lua/main.bytes"), "print(1)");
  EXPECT_EQ(Read(DataRoot() / "net/proto.bytes"), "pb");
  EXPECT_EQ(Read(DataRoot() / "lua/absent.bytes"), "");  // an unreadable package file leaves an empty one
  EXPECT_EQ(Read(DataRoot() / "buildversion.txt"), "build-1");
  EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateFinish", "NOT"}}));
}

// Watchdog seconds pass in a few milliseconds, so each stall is noticed quickly.
class StalledDownload : public HotUpdateTest {
 protected:
  void SetUp() override {
    HotUpdateTest::SetUp();
    // The clock is replaced before any test body boots the client, so the download watchdog runs
    // on it from the first transfer.
    watchdogClock = std::make_shared<qvtest::FakeWatchdogClock>(std::chrono::milliseconds(5));
    ExtractedDataRoot();
    Serve("2|v2", "v2", {changed});
  }
  Res changed{"lua/main.bytes", std::string(4096, 'z')};
};

TEST_F(StalledDownload, StallThenSuccessOnRetry) {
  engine::ScopedLogCapture log;
  // Only the first request stalls, so the second one delivers the file: two requests and one retry
  // message.
  server.SetFault("/v2/lua/main.bytes", qvtest::HttpFault::StallAfter(0).Times(1));
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 2);
  EXPECT_EQ(log.Count("下载失败，重新下载"), 1);
  EXPECT_EQ(Read(DataRoot() / changed.path), changed.content);
}

TEST_F(StalledDownload, FourthFailedAttemptTimesOutAndRetryKeepsTheVersionText) {
  engine::ScopedLogCapture log;
  // Without Times the stall applies to each request. The first attempt and three retries make four
  // requests, then the update gives up.
  server.SetFault("/v2/lua/main.bytes", qvtest::HttpFault::StallAfter(0));
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Timed out"}}));
  EXPECT_EQ(server.CountRequests("/v2/lua/main.bytes"), 4);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "下载超过3次，更新失败。"));
  server.ReleaseStalls();

  // The retry button: the decision runs again on the version text already fetched.
  server.ClearFault("/v2/lua/main.bytes");
  ClearSeen();
  gm->ResetUpdate();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""}, {"UpdateStart", "1|4096"}, {"UpdateFinish", ""}}));
  // The version file is still at one request after the retry while the list is at two, so the
  // retry reuses the version text but plans from a fresh list.
  EXPECT_EQ(server.CountRequests("/version.txt"), 1);
  EXPECT_EQ(server.CountRequests("/v2/files.txt"), 2);
  // The count covers the one file the retry delivered; the four stalled attempts add nothing to
  // it.
  EXPECT_EQ(gm->update()->downloadFileNums, 1);
}

}  // namespace
