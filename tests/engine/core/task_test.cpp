/*
 * Runs coroutines on a virtual frame loop and checks on which frame, and at which point within it,
 * a wait lets them continue. Task bodies call Note, which writes a label with the frame number to
 * the same trace that Recorder uses; tests start a task, run frames and compare what TakeTrace
 * returns, which also empties it. Further tests cover how tasks end, by stop, deactivation,
 * destruction or exception, and timed calls looked up by method name. Frames last 0.02 s, so a
 * delay divided by 0.02 gives the expected frame.
 */
#include "engine/core/task.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "player_fixture.h"

namespace engine::testing {
namespace {

// Where a task resumed: "<label>@<frame>" plus, for timing checks, Time::time() at that point.
struct Mark {
  int frame;
  float time;
};
std::vector<Mark>& Marks() {
  static std::vector<Mark> m;
  return m;
}
void Note(const std::string& label) {
  Trace().push_back(label + "@" + std::to_string(Time::frameCount()));
  Marks().push_back({Time::frameCount(), Time::time()});
}

class Host : public Behaviour {};

class Tasks : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Marks is static and would otherwise carry entries over from the test before.
    Marks().clear();
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  Host* host = nullptr;
};

Task SecondsTask(float s) {
  Note("begin");
  // The wait object is a local of the coroutine, so it lives in the coroutine frame and outlasts
  // the suspension.
  WaitForSeconds w(s);
  co_await w;
  Note("end");
}
Task RealtimeTask(float s) {
  Note("begin");
  WaitForSecondsRealtime w(s);
  co_await w;
  Note("end");
}
Task NextFrameTask() {
  Note("begin");
  NextFrame f;
  co_await f;
  Note("end");
}
Task FixedTask() {
  Note("begin");
  WaitForFixedUpdate f;
  co_await f;
  Note("end");
}

struct WaitCase {
  const char* name;
  Task (*make)(float);
  float arg;
  float timeScale;
  int endFrame;
};

// A 0.1 s wait takes 5 frames at full speed and 10 at half speed, where a frame adds 0.01 s of
// game time. Even a zero wait costs one frame.
TEST_F(Tasks, EachTimedWaitResumesOnTheExactFrame) {
  // 0.02 s per frame; tasks start before frame 1 (time 0).
  const WaitCase cases[] = {
      {"seconds 0.1", SecondsTask, 0.1f, 1.0f, 5},
      {"seconds 0 waits one frame", SecondsTask, 0.0f, 1.0f, 1},
      {"seconds, half speed", SecondsTask, 0.1f, 0.5f, 10},
      {"seconds, paused time never ends", SecondsTask, 0.1f, 0.0f, -1},
      {"realtime ignores time scale", RealtimeTask, 0.1f, 0.5f, 5},
      {"realtime 1 s", RealtimeTask, 1.0f, 1.0f, 50},
      {"next frame", [](float) { return NextFrameTask(); }, 0, 1.0f, 1},
      {"fixed step", [](float) { return FixedTask(); }, 0, 1.0f, 1},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The old Player has to be gone before SetUp builds the next, so that each case starts at
    // frame 0 and time 0 with a new host.
    player.reset();
    SetUp();
    Time::set_timeScale(c.timeScale);
    Coroutine co = host->StartCoroutine(c.make(c.arg));
    EXPECT_EQ(TakeTrace(), (Events{"begin@0"}));  // runs at once to its first wait
    player->RunFrames(60);
    Events t = TakeTrace();
    if (c.endFrame < 0) {
      EXPECT_TRUE(t.empty());
      EXPECT_FALSE(co.done());
    } else {
      EXPECT_EQ(t, (Events{"end@" + std::to_string(c.endFrame)}));
      EXPECT_TRUE(co.done());
    }
  }
}

TEST_F(Tasks, SecondsWaitReportsExactGameTime) {
  host->StartCoroutine(SecondsTask(0.5f));
  player->RunFrames(30);
  ASSERT_EQ(Marks().size(), 2u);
  EXPECT_EQ(Marks()[1].frame, 25);
  EXPECT_NEAR(Marks()[1].time, 0.5f, 1e-5);
}

// Starts a task from Update of frame 2, recording the order against Update / LateUpdate.
class Starter : public Recorder {
 public:
  Task (*make)() = nullptr;

 protected:
  void Update() override {
    Recorder::Update();
    if (make && Time::frameCount() == 2) StartCoroutine(make());
  }
};

Task EndOfFrameTask() {
  Note("begin");
  WaitForEndOfFrame e;
  co_await e;
  Note("eof");
  // Awaiting the same object again must wait for the next frame's end, not return within this one.
  co_await e;
  Note("eof");
}

TEST_F(Tasks, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  auto* s = GameObject::Create("s")->AddComponent<Starter>();
  s->make = EndOfFrameTask;
  player->RunFrames(3);
  Events t = TakeTrace();
  Events want{"s.Awake",      "s.OnEnable",    "s.Start",  "s.FixedUpdate", "s.Update",
              "s.LateUpdate", "s.FixedUpdate", "s.Update", "begin@2",       "s.LateUpdate",
              "eof@2",        "s.FixedUpdate", "s.Update", "s.LateUpdate",  "eof@3"};
  EXPECT_EQ(t, want);
}

TEST_F(Tasks, NextFrameStartedInUpdateResumesAfterNextUpdate) {
  auto* s = GameObject::Create("s")->AddComponent<Starter>();
  s->make = NextFrameTask;
  player->RunFrames(3);
  Events t = TakeTrace();
  // The resume in frame 3 falls between Update and LateUpdate: the loop continues frame waits once
  // the Update calls are done.
  Events want{"s.Awake",  "s.OnEnable", "s.Start",      "s.FixedUpdate", "s.Update", "s.LateUpdate", "s.FixedUpdate",
              "s.Update", "begin@2",    "s.LateUpdate", "s.FixedUpdate", "s.Update", "end@3",        "s.LateUpdate"};
  EXPECT_EQ(t, want);
}

bool g_flag = false;
Task UntilTask() {
  WaitUntil w([] { return g_flag; });
  co_await w;
  Note("until");
  WaitWhile ww([] { return g_flag; });
  co_await ww;
  Note("while");
}

TEST_F(Tasks, PredicateIsCheckedEachFrameAfterUpdate) {
  g_flag = true;  // true already: still waits for the next frame
  host->StartCoroutine(UntilTask());
  EXPECT_TRUE(TakeTrace().empty());
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"until@1"}));
  player->RunFrames(3);
  EXPECT_TRUE(TakeTrace().empty());
  // Frames 2 to 4 pass with the flag still true, so WaitWhile holds; frame 5 is the first check
  // that sees it false.
  g_flag = false;
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"while@5"}));
}

class TestOp : public AsyncOperation {
 public:
  using AsyncOperation::Complete;
};

// The shared pointer is taken by value, so the coroutine frame keeps the operation alive while it
// waits.
Task OpTask(std::shared_ptr<TestOp> op) {
  co_await op;
  Note("op");
}

TEST_F(Tasks, AsyncOperationResumesOnTheFrameAfterCompletion) {
  auto op = std::make_shared<TestOp>();
  Coroutine c = host->StartCoroutine(OpTask(op));
  player->RunFrames(3);
  EXPECT_TRUE(TakeTrace().empty());
  Player::Post([op] { op->Complete(); });  // completes at step 8 of frame 4
  player->RunFrame();
  // The waits of frame 4 were checked before the posted job ran, so the completion is noticed in
  // frame 5.
  EXPECT_TRUE(TakeTrace().empty());
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"op@5"}));
  EXPECT_TRUE(c.done());
}

Task Inner(int frames) {
  Note("inner begin");
  for (int i = 0; i < frames; ++i) {
    NextFrame f;
    co_await f;
  }
  Note("inner end");
}
Task Outer() {
  Note("outer begin");
  Task in = Inner(2);
  co_await in;
  Note("outer after");
  Task quick = Inner(0);
  co_await quick;  // ends without waiting: no frame passes
  Note("outer end");
}

TEST_F(Tasks, AwaitedTaskRunsNestedAndOuterContinuesAsItEnds) {
  host->StartCoroutine(Outer());
  EXPECT_EQ(TakeTrace(), (Events{"outer begin@0", "inner begin@0"}));
  player->RunFrames(3);
  // Inner's two waits end in frame 2; everything after that, including the whole second Inner,
  // happens in the same frame.
  EXPECT_EQ(TakeTrace(), (Events{"inner end@2", "outer after@2", "inner begin@2", "inner end@2", "outer end@2"}));
}

Host* g_host = nullptr;
Task Spawner() {
  Note("spawner");
  // The child runs to its first wait before this call returns, which puts begin between spawner
  // and spawned.
  Coroutine child = g_host->StartCoroutine(NextFrameTask());
  Note("spawned");
  co_await child;
  Note("child done");
}

TEST_F(Tasks, TaskStartedFromInsideAnotherRunsAtOnceAndCanBeAwaited) {
  g_host = host;
  host->StartCoroutine(Spawner());
  EXPECT_EQ(TakeTrace(), (Events{"spawner@0", "begin@0", "spawned@0"}));
  player->RunFrames(2);
  EXPECT_EQ(TakeTrace(), (Events{"end@1", "child done@1"}));
}

// Never ends by itself; ticks counts the resumes, so the integer it points to must outlive the
// task.
Task Forever(int* ticks) {
  for (;;) {
    NextFrame f;
    co_await f;
    ++*ticks;
  }
}

TEST_F(Tasks, StopDeactivateAndDestroyEndTasksButDisableDoesNot) {
  int a = 0, b = 0, c = 0;
  Coroutine ca = host->StartCoroutine(Forever(&a));
  host->StartCoroutine(Forever(&b));
  player->RunFrames(2);
  host->StopCoroutine(ca);
  EXPECT_TRUE(ca.done());
  EXPECT_TRUE(ca.stopped());
  host->set_enabled(false);
  player->RunFrames(2);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);  // a disabled behaviour on an active object keeps its tasks
  host->set_enabled(true);
  host->gameObject()->SetActive(false);
  player->RunFrames(2);
  EXPECT_EQ(b, 4);
  host->gameObject()->SetActive(true);
  // Counts once in the next frame and once more in the frame that carries out the deferred
  // Destroy, giving 2.
  Coroutine cc = host->StartCoroutine(Forever(&c));
  player->RunFrame();
  Destroy(host->gameObject());
  player->RunFrames(3);
  EXPECT_EQ(c, 2);  // still resumed in the frame whose end destroys the object
  EXPECT_TRUE(cc.done());
}

TEST_F(Tasks, StartOnInactiveObjectRunsNothing) {
  ScopedLogCapture log;
  host->gameObject()->SetActive(false);
  Coroutine c = host->StartCoroutine(NextFrameTask());
  // An empty handle comes back, and the missing begin mark shows that the body never ran.
  EXPECT_FALSE(c);
  EXPECT_TRUE(TakeTrace().empty());
  EXPECT_TRUE(
      log.Contains(LogLevel::Error, "Coroutine couldn't be started because the the game object 'host' is inactive!"));
}

Task Throws() {
  // Waits first, so that the exception leaves the task while the frame loop resumes it and not
  // inside StartCoroutine.
  NextFrame f;
  co_await f;
  throw std::runtime_error("task failed");
}

TEST_F(Tasks, ExceptionEndsTheTaskWithAnError) {
  ScopedLogCapture log;
  Coroutine c = host->StartCoroutine(Throws());
  player->RunFrames(2);
  EXPECT_TRUE(c.done());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "task failed"));
}

Task SelfDestruct(GameObject* go) {
  NextFrame f;
  co_await f;
  DestroyImmediate(go);  // ends this very task while it runs
  Note("after destroy");
  // f is in the coroutine frame, which survives until this wait; go must not be used after the
  // destroy.
  co_await f;
  Note("never");
}

TEST_F(Tasks, TaskDestroyingItsOwnObjectEndsAtItsNextWait) {
  Ref<GameObject> go(host->gameObject());
  Coroutine c = host->StartCoroutine(SelfDestruct(host->gameObject()));
  player->RunFrames(3);
  EXPECT_FALSE(go);
  EXPECT_TRUE(c.done());
  EXPECT_EQ(TakeTrace(), (Events{"after destroy@1"}));
}

TEST_F(Tasks, FreeTasksBelongToTheFrameLoop) {
  Coroutine c = StartTask(NextFrameTask());
  DestroyImmediate(host->gameObject());
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"begin@0", "end@1"}));
  EXPECT_TRUE(c.done());
}

// Timed calls by name.
class Timed : public Behaviour {
 public:
  void Ping() { Note("ping"); }
  Task Blink() {
    Note("blink");
    NextFrame f;
    co_await f;
    Note("blink end");
  }
};

class TimedCalls : public Tasks {
 protected:
  void SetUp() override {
    Tasks::SetUp();
    // A method that returns a Task can be registered like any other, which lets StartCoroutine
    // find Blink by name.
    Reflect<Timed>("Test.Timed").Base<Behaviour>().Method("Ping", &Timed::Ping).Method("Blink", &Timed::Blink);
    timed = GameObject::Create("timed")->AddComponent<Timed>();
  }
  Timed* timed = nullptr;
};

TEST_F(TimedCalls, InvokeFiresOnTimeEvenOnInactiveObject) {
  timed->Invoke("Ping", 0.1f);
  // Deactivation ends tasks but leaves timed calls pending; 0.1 s comes due at frame 5.
  timed->gameObject()->SetActive(false);
  EXPECT_TRUE(timed->IsInvoking("Ping"));
  player->RunFrames(10);
  EXPECT_EQ(TakeTrace(), (Events{"ping@5"}));
  EXPECT_FALSE(timed->IsInvoking());
}

TEST_F(TimedCalls, InvokeRepeatingAndCancel) {
  timed->InvokeRepeating("Ping", 0.04f, 0.06f);
  player->RunFrames(9);
  // The first call is due at 0.04 s, frame 2, and then every 0.06 s, three frames apart. The next
  // would be frame 11, inside the six frames run after the cancel.
  EXPECT_EQ(TakeTrace(), (Events{"ping@2", "ping@5", "ping@8"}));
  timed->CancelInvoke("Ping");
  player->RunFrames(6);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(TimedCalls, DestroyedTargetDropsItsTimedCalls) {
  timed->Invoke("Ping", 0.02f);
  DestroyImmediate(timed->gameObject());
  player->RunFrames(3);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(TimedCalls, UnknownMethodIsAnError) {
  ScopedLogCapture log;
  // The name is checked when Invoke is called, so the error appears before a frame runs and
  // nothing is queued.
  timed->Invoke("Nope", 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Trying to Invoke method: Test.Timed.Nope couldn't be called."));
  EXPECT_FALSE(timed->IsInvoking());
}

TEST_F(TimedCalls, TaskByNameStartsAndStopsByName) {
  Coroutine c = timed->StartCoroutine("Blink");
  EXPECT_EQ(TakeTrace(), (Events{"blink@0"}));
  timed->StopCoroutine("Blink");
  EXPECT_TRUE(c.done());
  player->RunFrames(2);
  EXPECT_TRUE(TakeTrace().empty());
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// What tools list as running: owner object, method and wait of each live task; ended, stopped and
// destroyed-owner tasks are gone.
TEST_F(Tasks, RunningTasksNameOwnerMethodAndWait) {
  auto summary = [] {
    std::vector<std::string> out;
    for (const TaskSummary& t : RunningTasks()) out.push_back(t.owner + "/" + t.method + "/" + t.wait);
    return out;
  };
  Coroutine seconds = host->StartCoroutine(SecondsTask(0.5f));
  StartTask(NextFrameTask());
  GameObject* other = GameObject::Create("other");
  other->AddComponent<Host>()->StartCoroutine(FixedTask());
  // Entries come in starting order. These tasks were passed as objects and have no method name,
  // and the one from StartTask has no owner either, so those parts are empty.
  EXPECT_EQ(summary(), (std::vector<std::string>{"host//GameTime", "//NextFrame", "other//FixedStep"}));
  host->StopCoroutine(seconds);
  DestroyImmediate(other);
  player->RunFrame();  // the free task resumes and ends
  EXPECT_EQ(summary(), std::vector<std::string>{});
}

}  // namespace
}  // namespace engine::testing
