/*
 * Sends messages through a Facade to small recording commands and views, then checks who received
 * them and in what order. The body of a traced message is a shared vector of strings: the
 * receivers append their names to it, and Send hands it back for comparison. The routing cases
 * each build a local Facade, while the start-up cases go through InstallShell and AppFacade. Views
 * sit on scene objects that are destroyed after each test.
 */
#include "shell/base/app_facade.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"

namespace {

// Each routed message carries its own trace, so concurrent senders can check their own order.
using Trace = std::shared_ptr<std::vector<std::string>>;

// any_cast on a pointer gives null when the body holds another type or nothing, so messages
// without a trace pass through unrecorded. The type must match Trace exactly, which is what
// make_shared in Send yields.
void Append(const Message& m, const std::string& who) {
  if (auto* t = std::any_cast<Trace>(&m.Body)) (*t)->push_back(who);
}

struct TracingCommand : ControllerCommand {
  void Execute(const Message& m) override { Append(m, "command"); }
};

struct TracingView : View {
  explicit TracingView(std::string id) : id_(std::move(id)) {}
  void OnMessage(const Message& m) override { Append(m, id_); }
  std::string id_;
};

// Views are components: each lives on an object of the active scene, emptied after every test.
class FacadeRouting : public ::testing::Test {
 protected:
  void TearDown() override { engine::SceneManager::DestroyAll(); }
  static TracingView* MakeView(const std::string& id) {
    return engine::GameObject::Create("view_" + id)->AddComponent<TracingView>(id);
  }
};
using AppFacadeTest = FacadeRouting;

// Callers compare the trace as soon as this returns, so routing has to be complete when
// SendMessageCommand comes back.
Trace Send(Facade& f, const std::string& name) {
  auto trace = std::make_shared<std::vector<std::string>>();
  f.SendMessageCommand(name, trace);
  return trace;
}

using Names = std::vector<std::string>;

// b registers before a, so the expected order cannot come from sorting names. b asks for Pong last
// of the three and still receives it first: a view's place comes from its first registration, not
// from when it added the name.
TEST_F(FacadeRouting, CommandRunsFirstThenViewsInRegistrationOrder) {
  Facade f;
  auto* b = MakeView("b");
  auto* a = MakeView("a");
  auto* other = MakeView("other");
  f.RegisterMessage(b, {"Ping"});
  f.RegisterMessage(a, {"Ping", "Pong"});
  f.RegisterMessage(other, {"Pong"});
  f.RegisterCommand<TracingCommand>("Ping");
  // Registering b again must not move it behind a.
  f.RegisterMessage(b, {"Ping", "Pong"});

  EXPECT_EQ(*Send(f, "Ping"), (Names{"command", "b", "a"}));
  EXPECT_EQ(*Send(f, "Pong"), (Names{"b", "a", "other"}));
  EXPECT_TRUE(Send(f, "Nobody")->empty());
}

// a loses one of its two names and still gets Pong. A group of commands registered together can
// also be undone one name at a time: Ping loses its command while Pong keeps it.
TEST_F(FacadeRouting, InterestAndCommandsCanBeTakenBack) {
  Facade f;
  auto* a = MakeView("a");
  auto* b = MakeView("b");
  f.RegisterMessage(a, {"Ping", "Pong"});
  f.RegisterMessage(b, {"Ping"});
  f.RegisterMultiCommand(CommandOf<TracingCommand>(), {"Ping", "Pong"});

  f.RemoveMessage(a, {"Ping"});
  f.RemoveMessage(b, {"Ping"});  // b keeps no names and is forgotten
  f.RemoveCommand("Ping");
  EXPECT_FALSE(f.HasCommand("Ping"));
  EXPECT_TRUE(f.HasCommand("Pong"));
  EXPECT_TRUE(Send(f, "Ping")->empty());
  EXPECT_EQ(*Send(f, "Pong"), (Names{"command", "a"}));

  f.RemoveMultiCommand({"Pong"});
  EXPECT_EQ(*Send(f, "Pong"), (Names{"a"}));
}

// gone registers first and its interest is not taken back, so routing itself has to pass over the
// dead view and still reach keep.
TEST_F(FacadeRouting, DestroyedViewIsSkipped) {
  Facade f;
  auto* keep = MakeView("keep");
  auto* gone = MakeView("gone");
  f.RegisterMessage(gone, {"Ping"});
  f.RegisterMessage(keep, {"Ping"});
  engine::DestroyImmediate(gone->gameObject());
  EXPECT_EQ(*Send(f, "Ping"), (Names{"keep"}));
}

// A handler may register and route from inside routing: the lock is not held while it runs.
TEST_F(FacadeRouting, HandlersMayReenterTheRouter) {
  Facade f;
  struct Reentrant : View {
    Facade* f = nullptr;
    int seen = 0;
    void OnMessage(const Message& m) override {
      ++seen;
      if (m.Name == "Outer") {
        f->RegisterMessage(this, {"Inner"});
        f->SendMessageCommand("Inner");
      }
    }
  };
  auto* v = engine::GameObject::Create("reentrant")->AddComponent<Reentrant>();
  // Set before the view is registered, because OnMessage dereferences it.
  v->f = &f;
  f.RegisterMessage(v, {"Outer"});
  f.SendMessageCommand("Outer");
  // Outer counts one, and the Inner message sent from inside that handler counts the second.
  EXPECT_EQ(v->seen, 2);
}

// Eight threads send 300 messages each, so 2400 traces must all read command, a, b. The churn view
// changes the same facade's registrations but has no interest in Ping, so it must not show up in a
// trace or disturb one.
TEST_F(FacadeRouting, ConcurrentSendersEachSeeCommandThenViews) {
  Facade f;
  auto* a = MakeView("a");
  auto* b = MakeView("b");
  auto* churn = MakeView("churn");
  f.RegisterCommand<TracingCommand>("Ping");
  f.RegisterMessage(a, {"Ping"});
  f.RegisterMessage(b, {"Ping"});

  std::atomic<bool> stop{false};
  std::thread churner([&] {
    // Registers and drops an unrelated view's interest while the senders route.
    while (!stop.load()) {
      f.RegisterMessage(churn, {"Other"});
      f.RemoveMessage(churn, {"Other"});
    }
  });
  std::atomic<int> bad{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        if (*Send(f, "Ping") != Names{"command", "a", "b"}) ++bad;
      }
    });
  }
  for (auto& s : senders) s.join();
  // The churner keeps going until the last sender has finished, so registration overlaps routing
  // throughout. The flag must be set before the join below, or that join would wait forever.
  stop = true;
  churner.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST_F(AppFacadeTest, StartUpRunsItsCommandOnlyOnce) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables.
  static std::atomic<int> runs{0};
  struct CountingStartUp : ControllerCommand {
    void Execute(const Message& m) override {
      EXPECT_FALSE(m.Body.has_value());
      ++runs;
    }
  };
  InstallShell();
  AppFacade f;
  ASSERT_TRUE(f.HasCommand(NotiConst::START_UP));
  // Replaces the command already held under this name, so the two StartUp calls count runs here
  // instead of performing the real start.
  f.RegisterCommand<CountingStartUp>(NotiConst::START_UP);
  auto* v = MakeView("v");
  f.RegisterMessage(v, {std::string(NotiConst::START_UP)});

  f.StartUp();
  f.StartUp();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(f.HasCommand(NotiConst::START_UP));
}

// This works on the shared instance, so the changed command set outlives the test; START_UP is not
// put back here.
TEST_F(AppFacadeTest, StartUpRegistersDispatchMessage) {
  InstallShell();
  auto& app = AppFacade::Instance();
  app.StartUp();
  EXPECT_TRUE(app.HasCommand(NotiConst::DISPATCH_MESSAGE));
  EXPECT_FALSE(app.HasCommand(NotiConst::START_UP));
  app.SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("socket bytes"));  // a no-op by design
}

}  // namespace
