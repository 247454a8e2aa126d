// A button's template-set call: clicks reach the named method on the target, clones call their own
// copy of the target, and a button without a method calls nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_types.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

// Keeps the calls in the order they arrive, with the argument joined to the method name, so
// comparing one vector checks which methods ran, how often and with what text.
class CallReceiver : public Behaviour {
 public:
  void Hit() { calls.push_back("Hit"); }
  void Named(const std::string& text) { calls.push_back("Named " + text); }
  std::vector<std::string> calls;
};

class ButtonCall : public UiScene {
 protected:
  // The type names must be registered before Panel builds a template, because its JSON refers to
  // components by those names.
  void SetUp() override {
    UiScene::SetUp();
    RegisterUiTypes();
    Reflect<CallReceiver>("Test.CallReceiver")
        .Base<Behaviour>()
        .Method("Hit", &CallReceiver::Hit)
        .Method("Named", &CallReceiver::Named);
  }

  // A panel whose child button calls `method` with `arg` on the panel's receiver.
  std::shared_ptr<GameObject> Panel(const std::string& method, const std::string& arg) {
    // Both parameters are pasted into the JSON without escaping, so they must not contain quotes
    // or backslashes.
    const std::string json = R"({"name": "Panel", "components": [{"type": "Test.CallReceiver"}],
      "children": [{"name": "Btn", "components": [{"type": "engine.Button", "fields": {
        "onClickTarget": {"$object": ""}, "onClickMethod": ")" +
                             method + R"(", "onClickArgument": ")" + arg + R"("}}]}]})";
    std::string error;
    auto t = BuildTemplate(json, nullptr, error);
    // ASSERT_TRUE would not compile here, since it returns without a value and this function
    // returns one.
    EXPECT_TRUE(t) << error;
    return t;
  }
};

TEST_F(ButtonCall, ClicksCallTheMethodOnTheTargetOfTheirOwnClone) {
  auto t = Panel("Named", "go");
  // Both clones come from one template and only the first is pressed, so an entry in b's list
  // would mean that the clones share a target.
  GameObject* a = Instantiate(t.get(), canvasGo_->transform(), false);
  GameObject* b = Instantiate(t.get(), canvasGo_->transform(), false);
  int listened = 0;
  auto* btn = a->transform()->Find("Btn")->gameObject()->GetComponent<Button>();
  btn->onClick.AddListener([&] { ++listened; });
  btn->Press();
  EXPECT_EQ(listened, 1);
  EXPECT_EQ(a->GetComponent<CallReceiver>()->calls, std::vector<std::string>{"Named go"});
  EXPECT_TRUE(b->GetComponent<CallReceiver>()->calls.empty());
}

TEST_F(ButtonCall, AListenerThatDestroysTheButtonStillLetsTheCallThrough) {
  // The temporary template lives until the end of this statement, so the clone is used after its
  // template pointer is gone.
  GameObject* p = Instantiate(Panel("Hit", "").get(), canvasGo_->transform(), false);
  GameObject* btnGo = p->transform()->Find("Btn")->gameObject();
  auto* btn = btnGo->GetComponent<Button>();
  // The button's object goes away in the middle of Press, while the receiver sits on the parent
  // and survives to record the call.
  btn->onClick.AddListener([btnGo] { DestroyImmediate(btnGo); });
  btn->Press();
  EXPECT_EQ(p->GetComponent<CallReceiver>()->calls, std::vector<std::string>{"Hit"});
}

TEST_F(ButtonCall, NoMethodNoCallAndAMissingMethodIsLogged) {
  struct Case {
    const char* method;
    std::vector<std::string> calls;
    bool logged;
  };
  const Case cases[] = {{"", {}, false}, {"Hit", {"Hit"}, false}, {"Nope", {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ScopedLogCapture log;
    GameObject* p = Instantiate(Panel(c.method, "").get(), canvasGo_->transform(), false);
    p->transform()->Find("Btn")->gameObject()->GetComponent<Button>()->Press();
    EXPECT_EQ(p->GetComponent<CallReceiver>()->calls, c.calls);
    // The comparison works both ways: the error must appear for "Nope" and must be absent for the
    // other two cases. The capture is created anew in the loop, so one case's messages don't count
    // for the next.
    EXPECT_EQ(log.Contains(LogLevel::Error, "SendMessage Nope has no receiver!"), c.logged);
  }
}

}  // namespace
}  // namespace engine::uitest
