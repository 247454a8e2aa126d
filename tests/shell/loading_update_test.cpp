// The loading screen in a whole update: the game manager clones it, the message view feeds it, and its
// confirm and retry buttons drive the update on to the script start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "data/qv_util.h"
#include "data/util.h"
#include "engine/extras/crash_reporter.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/update/app_view.h"
#include "shell/update/thread_manager.h"
#include "tests/shell/loading_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace loadingtest {
namespace {

const std::string kOld = "print('old')";
const std::string kNew = "print('new')";

// One row of a files.txt list: path, MD5, size, path again, split by bars. The size is a parameter
// of its own rather than content.size(), so a list can claim 11 MB for a script of 12 bytes.
std::string Line(const std::string& path, const std::string& content, int64_t size) {
  return path + "|" + Util::md5(content) + "|" + std::to_string(size) + "|" + path + "\n";
}

class LoadingUpdate : public LoadingFixture {
 protected:
  // Runs as a Windows player outside the editor, with both the package and the writable data under
  // the scratch directory. The platform shows in the path of the downloaded script,
  // persist/quelt_windows.
  engine::HostSettings MakeHost() override {
    engine::HostSettings hs = Host();
    hs.platform = engine::PlatformKind::windows;
    hs.isEditor = false;
    hs.persistentDataPath = (tmp / "persist").string();
    hs.dataPath = (tmp / "app").string();
    return hs;
  }

  void SetUp() override {
    LoadingFixture::SetUp();
    // Settings, update state, prefs and the initialize flag belong to the process, so what an
    // earlier test left must go before the game manager starts. The default URL is saved first
    // because TearDown has to put it back.
    AppConst::ResetSettings();
    QvUtil::ResetState();
    savedUrl = QvUtil::DefaultUpdateUrl();
    QvUtil::SetDefaultUpdateUrl(server.base());
    engine::PlayerPrefs::DeleteAll();
    GameManager::initialize = false;
    GameManager::Hooks().luaInitStart = [this] { scriptsStarted = true; };
    const fs::path pkg = tmp / "app" / "StreamingAssets";
    Write(pkg / "lua/main.bytes", kOld);
    // The package's list states the true size and MD5, so the installed version 1 is consistent
    // and the server's version 2 is what differs.
    Write(pkg / "files.txt", Line("lua/main.bytes", kOld, static_cast<int64_t>(kOld.size())));
    Write(pkg / "version.txt", "1|1000");
    Write(pkg / "buildversion.txt", "build-1");
  }

  void TearDown() override {
    // The player goes before the settings and the URL are put back, so its objects do not outlive
    // the state they were started with.
    player.reset();
    engine::CrashReporter::SetExceptionHandler(false);
    AppConst::ResetSettings();
    QvUtil::ResetState();
    QvUtil::SetDefaultUpdateUrl(savedUrl);
    LoadingFixture::TearDown();
  }

  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(engine::WriteAtomic(p, text).ok()) << p;
  }

  // Version 2 on the server changes lua/main.bytes; `size` is what its list claims.
  void Serve(const std::string& content, int64_t size) {
    // The list carries the MD5 of kNew whatever content is served. Passing other content therefore
    // makes a download that fails its check, while size changes nothing but the claimed amount.
    server.SetFile("/version.txt", "2|v2");
    server.SetFile("/v2/files.txt", Line("lua/main.bytes", kNew, size));
    server.SetFile("/v2/lua/main.bytes", content);
  }

  // The start-up command's part that matters here: the message view, the download worker, the game
  // manager last.
  void Boot() {
    // The managers are attached to the object with this name, so it has to exist before the two
    // AddManager calls.
    auto* go = engine::GameObject::Create("GameManager");
    go->AddComponent<AppView>();
    AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
    AppFacade::Instance().AddManager<GameManager>("GameManager");
  }

  // Downloads run on real threads: frames are spun until they report.
  bool RunUntil(const std::function<bool()>& done) {
    // The count bounds the wait, so an update that never reports ends as a failed assertion
    // instead of a hang. The condition is tested after a frame has run, and the yield gives the
    // download threads a turn.
    for (int i = 0; i < 3'000'000; ++i) {
      player->RunFrame();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }
  UILoading* Screen() const { return UILoading::Instance(); }

  qv_test::ScratchDir tmp{"qv_loading"};
  qvtest::HttpTestServer server;
  std::string savedUrl;
  bool scriptsStarted = false;
};

TEST_F(LoadingUpdate, ConfirmAfterTheSizeQuestionDownloadsAndStartsTheScripts) {
  // 11 << 20 is 11534336 bytes, shown as 11.00MB. The body served is still the 12 bytes of kNew:
  // the claimed size raises the question and the matching MD5 lets the file through.
  Serve(kNew, 11 << 20);  // more than 10 MB: the player is asked
  Boot();
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(seen.analytics.front(), "event_startup");
  ASSERT_TRUE(RunUntil([&] { return !seen.messages.empty(); }));
  EXPECT_EQ(seen.messages.back(), "需要更新11.00MB数据才可以进入游戏，请确认下载。");
  EXPECT_NE(std::find(seen.tips.begin(), seen.tips.end(), "资源释放完毕！"), seen.tips.end());
  EXPECT_EQ(Screen()->tips()->text(), "正在检查更新！");

  // The open box asks for a confirmation, so a retry press is refused and must leave the question
  // standing for the confirm press after it.
  EXPECT_FALSE(UILoading::PressRetry());
  ASSERT_TRUE(UILoading::PressConfirm());
  EXPECT_FALSE(Screen()->messageBox()->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return scriptsStarted; }));
  EXPECT_EQ(Screen()->tips()->text(), "更新完成，准备进入游戏。");
  EXPECT_EQ(Screen()->percent()->text(), "100.00%");
  EXPECT_EQ(loader->inits, 1);
  EXPECT_TRUE(GameManager::initialize);
  EXPECT_EQ(engine::ReadAllText(tmp / "persist/quelt_windows/lua/main.bytes").value_or(""), kNew);
}

TEST_F(LoadingUpdate, RetryAfterAFailedDownloadDecidesAgainWithoutTheVersionFile) {
  // The claimed size is 12 bytes, far below the 10 MB limit, so the download begins without a
  // question. The body does not match the listed MD5, which leads to the retry box.
  Serve("wrong bytes", static_cast<int64_t>(kNew.size()));
  Boot();
  ASSERT_TRUE(RunUntil([&] { return !seen.messages.empty(); }));
  EXPECT_EQ(seen.messages.back(), "连接服务器失败，请检查当前网络状态。（3）");
  EXPECT_FALSE(UILoading::PressConfirm());
  EXPECT_FALSE(scriptsStarted);

  // The right bytes must be on the server before the press, since the retry fetches the script
  // again.
  server.SetFile("/v2/lua/main.bytes", kNew);
  ASSERT_TRUE(UILoading::PressRetry());
  EXPECT_FALSE(Screen()->messageBox()->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return scriptsStarted; }));
  // One request over both attempts shows that the retry went on from the version already read. A
  // single message likewise shows that the second attempt raised no new box.
  EXPECT_EQ(server.CountRequests("/version.txt"), 1);
  EXPECT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(Screen()->tips()->text(), "更新完成，准备进入游戏。");
}

}  // namespace
}  // namespace loadingtest
