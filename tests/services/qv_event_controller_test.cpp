/*
 * Checks the event bus, which maps an event name to a list of callbacks sharing one argument
 * signature. Listeners are added and removed as QvDelegate values, and a trigger calls those whose
 * signature equals the types of its arguments, in the order they were added. Adding or removing
 * with a different signature throws, while triggering with one calls nobody. The tests also cover
 * changes made to the list during delivery, names that survive Cleanup, and the static dispatcher
 * that forwards to one shared controller.
 */
#include "services/qv_event_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "services/qv_event.h"
#include "services/qv_event_dispatcher.h"

namespace {

// Global because Hello and World are plain functions and can capture nothing. The fixture clears
// it before each of its tests.
std::vector<std::string> g_calls;
void Hello() { g_calls.push_back("hello"); }
void World() { g_calls.push_back("world"); }

struct Counter {
  int hits = 0;
  void Hit(int n) { hits += n; }
};

class EventControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  QvEventController bus;
};

TEST_F(EventControllerTest, TriggerWithoutEntryDoesNothing) {
  bus.TriggerEvent("nobody");
  bus.TriggerEvent<int>("nobody", 3);
  EXPECT_FALSE(bus.ContainsEvent("nobody"));
}

TEST_F(EventControllerTest, ListenersRunInOrderOfAdditionWithArguments) {
  std::vector<std::string> got;
  bus.AddEventListener<int, std::string>("e", [&](int n, std::string s) { got.push_back(s + std::to_string(n)); });
  bus.AddEventListener<int, std::string>("e", [&](int n, std::string s) { got.push_back(std::to_string(n) + s); });
  // The types are spelled out because the literal "x" would otherwise be deduced as a C string and
  // not match a std::string listener.
  bus.TriggerEvent<int, std::string>("e", 7, "x");
  EXPECT_EQ(got, (std::vector<std::string>{"x7", "7x"}));
}

TEST_F(EventControllerTest, FourArgumentsReachTheListener) {
  int sum = 0;
  // Each argument gets its own decimal place, 1 + 20 + 300 + 4000 = 4321, so swapped or lost
  // arguments change the sum.
  bus.AddEventListener<int, int, int, int>("e",
                                           [&](int a, int b, int c, int d) { sum = a + b * 10 + c * 100 + d * 1000; });
  bus.TriggerEvent("e", 1, 2, 3, 4);
  EXPECT_EQ(sum, 4321);
}

TEST_F(EventControllerTest, SameCallbackTwiceIsCalledTwiceAndRemovedOnce) {
  bus.AddEventListener("e", Hello);
  bus.AddEventListener("e", World);
  bus.AddEventListener("e", Hello);
  bus.TriggerEvent("e");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hello", "world", "hello"}));

  g_calls.clear();
  bus.RemoveEventListener("e", Hello);  // the last occurrence goes; the earlier registration stays first
  bus.TriggerEvent("e");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hello", "world"}));
}

TEST_F(EventControllerTest, MemberCallbacksCompareByObjectAndMethod) {
  Counter a, b;
  bus.AddEventListener<int>("e", {&a, &Counter::Hit});
  bus.AddEventListener<int>("e", {&b, &Counter::Hit});
  // A member callback is identified by object and method together: the same method on `b` stays
  // registered and still receives the 5.
  bus.RemoveEventListener<int>("e", {&a, &Counter::Hit});
  bus.TriggerEvent("e", 5);
  EXPECT_EQ(a.hits, 0);
  EXPECT_EQ(b.hits, 5);
}

TEST_F(EventControllerTest, RemovingAbsentCallbackOrUnknownNameChangesNothing) {
  bus.AddEventListener("e", Hello);
  bus.RemoveEventListener("e", World);
  bus.RemoveEventListener("other", Hello);
  // A lambda cannot be named again for removal the way a function can, so a fresh one matches no
  // listener in the list. Tests that do remove a lambda keep its QvDelegate and pass that same one
  // again.
  QvDelegate<> lambda([] {});
  bus.RemoveEventListener("e", lambda);
  bus.TriggerEvent("e");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hello"}));
  EXPECT_FALSE(bus.ContainsEvent("other"));
}

TEST_F(EventControllerTest, LastRemovalFreesTheNameForAnotherSignature) {
  bus.AddEventListener("e", Hello);
  // With its last listener gone the whole entry is erased, and the signature it had fixed goes
  // with it. That is what lets the int listener below be added without an exception.
  bus.RemoveEventListener("e", Hello);
  EXPECT_FALSE(bus.ContainsEvent("e"));
  int got = 0;
  bus.AddEventListener<int>("e", [&](int n) { got = n; });
  bus.TriggerEvent("e", 9);
  EXPECT_EQ(got, 9);
}

TEST_F(EventControllerTest, SignatureMismatchOnAddOrRemoveThrowsAndKeepsTable) {
  bus.AddEventListener<int>("e", [](int) {});
  EXPECT_THROW(bus.AddEventListener("e", Hello), ListenerSignatureError);
  // float and int are different signatures; no numeric conversion is considered.
  EXPECT_THROW(bus.AddEventListener<float>("e", [](float) {}), ListenerSignatureError);
  EXPECT_THROW(bus.RemoveEventListener("e", Hello), ListenerSignatureError);
  ASSERT_TRUE(bus.ContainsEvent("e"));
  // The refused calls left the single int listener in place.
  EXPECT_EQ(bus.TheRouter().at("e")->size(), 1u);
}

TEST_F(EventControllerTest, TriggerWithOtherArgumentTypesCallsNobody) {
  int calls = 0;
  bus.AddEventListener<int>("e", [&](int) { ++calls; });
  bus.TriggerEvent("e");
  // 1L is a long, which does not match an int listener even though it would convert. The bare call
  // and the one with two arguments fail to match by their count.
  bus.TriggerEvent("e", 1L);
  bus.TriggerEvent("e", 1, 2);
  EXPECT_EQ(calls, 0);
  bus.TriggerEvent("e", 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(EventControllerTest, DeliveryUsesSnapshotOfTheList) {
  std::vector<std::string> got;
  QvDelegate<> second([&] { got.push_back("second"); });
  QvDelegate<> late([&] { got.push_back("late"); });
  // While the first trigger is running, this listener takes `second` out and puts `late` in. That
  // delivery still calls `second` and not `late`; the changed list counts from the next trigger
  // on.
  QvDelegate<> first([&] {
    got.push_back("first");
    bus.RemoveEventListener("e", second);
    bus.AddEventListener("e", late);
  });
  bus.AddEventListener("e", first);
  bus.AddEventListener("e", second);

  bus.TriggerEvent("e");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));

  got.clear();
  // The list is now first, late. Taking `first` away keeps it from changing the list again and
  // leaves just `late` to be heard.
  bus.RemoveEventListener("e", first);
  bus.TriggerEvent("e");
  EXPECT_EQ(got, (std::vector<std::string>{"late"}));
}

TEST_F(EventControllerTest, ThrowingListenerDoesNotStopDelivery) {
  int after = 0;
  bus.AddEventListener("e", QvDelegate<>([] { throw std::runtime_error("boom"); }));
  // An int is not a std::exception, so a handler for that type alone would let it escape. Both
  // throwing listeners come first, so `after` shows that delivery got past them.
  bus.AddEventListener("e", QvDelegate<>([] { throw 42; }));
  bus.AddEventListener("e", QvDelegate<>([&] { ++after; }));
  EXPECT_NO_THROW(bus.TriggerEvent("e"));
  EXPECT_EQ(after, 1);
}

TEST_F(EventControllerTest, NullCallbackMakesEmptyEntryWithOpenSignature) {
  // A null callback creates the name but fixes no signature, so the first real listener, here one
  // taking an int, decides it.
  bus.AddEventListener("e", nullptr);
  ASSERT_TRUE(bus.ContainsEvent("e"));
  bus.TriggerEvent("e");
  int got = 0;
  bus.AddEventListener<int>("e", [&](int n) { got = n; });
  bus.TriggerEvent("e", 4);
  EXPECT_EQ(got, 4);
}

TEST_F(EventControllerTest, CleanupKeepsOnlyPermanentEntries) {
  bus.MarkAsPermanent(QvEvent::BTEvent::BT_DIED);
  // A name may be marked before it has listeners, and marking it twice does no harm. The mark
  // creates no entry, which is why the router holds a single one after Cleanup.
  bus.MarkAsPermanent("never_added");
  bus.MarkAsPermanent("never_added");
  bus.AddEventListener(QvEvent::BTEvent::BT_DIED, Hello);
  bus.AddEventListener(QvEvent::BTEvent::BT_BACK_TOWN, World);
  bus.AddEventListener("bt_died", World);  // names compare exactly

  bus.Cleanup();
  EXPECT_TRUE(bus.ContainsEvent("BT_DIED"));
  EXPECT_FALSE(bus.ContainsEvent("BT_BACK_TOWN"));
  EXPECT_FALSE(bus.ContainsEvent("bt_died"));
  EXPECT_EQ(bus.TheRouter().size(), 1u);
  bus.TriggerEvent("BT_DIED");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hello"}));

  // The mark outlived the first Cleanup, so an entry added only now is kept by the second.
  bus.AddEventListener("never_added", World);
  bus.Cleanup();
  EXPECT_TRUE(bus.ContainsEvent("never_added"));
}

TEST(EventNames, ValuesEqualTheirNames) {
  using QvEvent::BTEvent;
  const std::pair<const char*, const char*> cases[] = {
      {BTEvent::BT_START_ACTION, "BT_START_ACTION"},     {BTEvent::BT_DIED, "BT_DIED"},
      {BTEvent::BT_BACK_TOWN, "BT_BACK_TOWN"},           {BTEvent::MAP_CREATE_SELF, "MAP_CREATE_SELF"},
      {BTEvent::MAP_CREATE_OTHERS, "MAP_CREATE_OTHERS"}, {BTEvent::MAP_BATTLE_IDLE, "MAP_BATTLE_IDLE"},
      {BTEvent::MAP_CHAR_ADVEN, "MAP_CHAR_ADVEN"},       {BTEvent::MAP_KILL_ADVEN, "MAP_KILL_ADVEN"},
  };
  // Compares the characters; comparing the pointers would say nothing about the text.
  for (const auto& [value, name] : cases) EXPECT_STREQ(value, name);
}

TEST(EventDispatcher, ForwardsToOneSharedController) {
  int got = 0;
  QvDelegate<int> listener([&](int n) { got += n; });
  // The controller is shared by the whole process, so this test uses a name of its own and leaves
  // no entry behind.
  QvEventDispatcher::AddEventListener<int>("dispatcher_test", listener);
  EXPECT_TRUE(QvEventDispatcher::m_eventController().ContainsEvent("dispatcher_test"));
  EXPECT_EQ(&QvEventDispatcher::m_eventController(), &QvEventDispatcher::m_eventController());
  QvEventDispatcher::TriggerEvent("dispatcher_test", 2);
  QvEventDispatcher::RemoveEventListener<int>("dispatcher_test", listener);
  QvEventDispatcher::TriggerEvent("dispatcher_test", 2);
  // Only the first trigger was heard; the second came after the removal, and would have made this
  // 4.
  EXPECT_EQ(got, 2);
  EXPECT_EQ(QvEventDispatcher::TheRouter().count("dispatcher_test"), 0u);
  QvEventDispatcher::AddEventListener<int>("dispatcher_test", listener);
  QvEventDispatcher::Cleanup();
  EXPECT_EQ(QvEventDispatcher::TheRouter().count("dispatcher_test"), 0u);
}

}  // namespace
