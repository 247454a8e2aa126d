// The inspector in process, on a booted client: what /api/bundles serves is the bundle loader's own
// table after each load and unload, read by a server thread while the main thread runs frames.
#include "app/inspector.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "assets/qv_assetbundle_load.h"
#include "engine/assets/bundle_writer.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "tests/support/client_fixture.h"

namespace {

using Json = nlohmann::json;

class InspectorInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.lua().AddScript("Main", "function Main() end");
    // panel and icons share common; common's own list is empty.
    client_.manifest().AddBundle("common.assetbundle");
    client_.manifest().AddBundle("panel.assetbundle", {"common.assetbundle"});
    client_.manifest().AddBundle("icons.assetbundle", {"common.assetbundle"});
    for (const char* name : {"common.assetbundle", "panel.assetbundle", "icons.assetbundle"}) {
      engine::BundleWriter w(name);
      w.AddText("note", name);
      engine::Bytes bytes;
      std::string error;
      ASSERT_TRUE(w.WriteToMemory(bytes, error)) << error;
      client_.AddPackageFile(name, std::string(bytes.begin(), bytes.end()));
    }
    client_.Boot();
    // Until the loader has read the manifest (the resources are ready).
    ASSERT_TRUE(client_.RunUntil([this] {
      loader_ = AppFacade::Instance().GetManager<QvAssetbundleLoad>(ManagerName::Assets);
      return loader_ && loader_->m_AssetBundleManifest;
    }));
    std::string error;
    ASSERT_TRUE(inspector_.Start({}, error)) << error;
  }

  // A GET from another thread, answered while this (the main) thread runs frames and their frame end.
  Json Get(const std::string& path) {
    auto answer = std::async(std::launch::async, [&] {
      httplib::Client c("127.0.0.1", inspector_.port());
      c.set_read_timeout(20, 0);
      auto r = c.Get(path.c_str(), {{"X-Inspector-Token", inspector_.token()}});
      return r && r->status == 200 ? Json::parse(r->body) : Json();
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      client_.RunFrames(1);
      inspector_.AfterFrame();
    }
    return answer.get();
  }

  // The loader's table as the API shows it: name -> (count, dependency list).
  std::map<std::string, std::pair<int, Json>> LoaderTable() const {
    std::map<std::string, std::pair<int, Json>> out;
    for (const auto& [name, record] : loader_->m_bundles)
      out[name] = {record.m_bundleRef, Json(loader_->m_AssetBundleManifest->GetAllDependencies(name))};
    return out;
  }
  static std::map<std::string, std::pair<int, Json>> Served(const Json& bundles) {
    std::map<std::string, std::pair<int, Json>> out;
    for (const Json& b : bundles) out[b["name"]] = {b["refs"].get<int>(), b["dependencies"]};
    return out;
  }

  ClientFixture client_{[] {
    ClientOptions o;
    o.isUpdate = false;
    return o;
  }()};
  QvAssetbundleLoad* loader_ = nullptr;
  qvclient::EventLog events_;
  qvclient::Inspector inspector_{events_};
};

TEST_F(InspectorInProcess, OpenBundlesAndTheirCountsAreTheLoaders) {
  struct Step {
    const char* what;
    std::function<void(QvAssetbundleLoad&)> act;
    std::map<std::string, int> counts;  // what the loader's counting rule gives
  };
  const Step steps[] = {
      {"panel opened",
       [](QvAssetbundleLoad& l) { l.SyncLoadAb("panel"); },
       {{"panel.assetbundle", 1}, {"common.assetbundle", 1}}},
      {"icons opened: common stands in two lists",
       [](QvAssetbundleLoad& l) { l.SyncLoadAb("icons"); },
       {{"panel.assetbundle", 1}, {"icons.assetbundle", 1}, {"common.assetbundle", 2}}},
      {"panel again",
       [](QvAssetbundleLoad& l) { l.SyncLoadAb("panel"); },
       {{"panel.assetbundle", 2}, {"icons.assetbundle", 1}, {"common.assetbundle", 3}}},
      {"icons unloaded: closed and gone",
       [](QvAssetbundleLoad& l) { l._UnloadAssetBundle("icons", false); },
       {{"panel.assetbundle", 2}, {"common.assetbundle", 2}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*loader_);
    const auto served = Served(Get("/api/bundles?fresh=1"));
    EXPECT_EQ(served, LoaderTable());
    std::map<std::string, int> counts;
    for (const auto& [name, entry] : served) counts[name] = entry.first;
    EXPECT_EQ(counts, s.counts);
  }
  EXPECT_EQ(Served(Get("/api/bundles"))["panel.assetbundle"].second, Json::array({"common.assetbundle"}));
}

// The download worker's progress reaches the update panel from the thread that reports it.
TEST_F(InspectorInProcess, UpdatePanelShowsTheLastProgressReportedByATransfer) {
  std::thread transfer([] {
    AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_PROGRESS, std::string("12|lua/a.unity3d|0.5 Mb/s"));
    AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_DOWNLOAD, std::string("lua/a.unity3d"));
  });
  transfer.join();
  const Json update = Get("/api/update?fresh=1");
  EXPECT_EQ(update["transfer"], "12|lua/a.unity3d|0.5 Mb/s");
  EXPECT_EQ(update["lastNotification"], "UpdateDownload lua/a.unity3d");
}

}  // namespace
