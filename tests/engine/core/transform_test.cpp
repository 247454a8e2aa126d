/*
 * Checks how transforms place objects, change parents, order siblings and find children, using
 * real game objects in the active scene. The tests share the player fixture under a second name
 * and each builds its own small tree, so what is set on a parent is read back through its
 * children. The fixture's event trace shows the component callbacks that reparenting sets off. The
 * last test swaps an object's plain transform for a derived one and checks that the links on both
 * sides follow.
 */
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "player_fixture.h"

namespace engine::testing {
namespace {

using TransformTree = PlayerTest;

// Each axis is a separate non-fatal check, so one failure still reports the other two. The
// tolerance absorbs rounding from quaternion and scale arithmetic.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(TransformTree, WorldPlacementComposesParentRotationAndScale) {
  Transform* p = GameObject::Create("p")->transform();
  p->set_localPosition({10, 0, 0});
  p->set_localRotation(Quaternion::Euler(0, 90, 0));
  p->set_localScale({2, 2, 2});
  Transform* c = GameObject::Create("c", p)->transform();
  c->set_localPosition({1, 0, 0});
  // Scale comes first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), the 90
  // degree turn about y takes it to (0, 0, -2), and the parent's position gives (10, 0, -2).
  ExpectNear(c->position(), {10, 0, -2});
  ExpectNear(c->lossyScale(), {2, 2, 2});
  c->set_position({10, 0, 0});
  ExpectNear(c->localPosition(), {0, 0, 0});
  ExpectNear(p->InverseTransformPoint(p->TransformPoint({3, 4, 5})), {3, 4, 5});
}

TEST_F(TransformTree, SetParentKeepsWorldOrLocalPlacement) {
  Transform* p = GameObject::Create("p")->transform();
  p->set_localPosition({5, 0, 0});
  p->set_localScale({2, 2, 2});
  Transform* a = GameObject::Create("a")->transform();
  a->set_localPosition({1, 1, 1});
  a->SetParent(p, true);
  ExpectNear(a->position(), {1, 1, 1});
  // Keeping the world placement under a parent of scale 2 halves the local scale.
  ExpectNear(a->localScale(), {0.5f, 0.5f, 0.5f});
  Transform* b = GameObject::Create("b")->transform();
  b->set_localPosition({1, 1, 1});
  b->SetParent(p, false);
  ExpectNear(b->localPosition(), {1, 1, 1});
  // The local values stay and are read in the new parent's space: 1 * 2 + 5 = 7 on x and 1 * 2 = 2
  // on y and z.
  ExpectNear(b->position(), {7, 2, 2});
  b->SetParent(nullptr, true);
  ExpectNear(b->localPosition(), {7, 2, 2});
  EXPECT_EQ(b->gameObject()->scene(), &SceneManager::GetActiveScene());
}

TEST_F(TransformTree, ReparentingRefusesCycles) {
  ScopedLogCapture log;
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b", a)->transform();
  // b is already under a, so this would close a loop, and the next call would make a its own
  // parent. Both must leave the tree as it was and log one error each.
  a->SetParent(b);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
}

TEST_F(TransformTree, SiblingIndexOrdersChildrenAndRoots) {
  Transform* p = GameObject::Create("p")->transform();
  Transform* a = GameObject::Create("a", p)->transform();
  Transform* b = GameObject::Create("b", p)->transform();
  Transform* c = GameObject::Create("c", p)->transform();
  // The order becomes c, a, b. Sending a to the end then gives c, b, a, which leaves b at index 1.
  c->SetAsFirstSibling();
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  a->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(p->GetChild(2), a);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  Transform* q = GameObject::Create("q")->transform();
  q->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().front(), q->gameObject());
  ScopedLogCapture log;
  EXPECT_EQ(p->GetChild(3), nullptr);
}

TEST_F(TransformTree, FindByPathIncludesInactiveChildren) {
  Transform* root = GameObject::Create("UI")->transform();
  Transform* panel = GameObject::Create("Panel", root)->transform();
  Transform* btn = GameObject::Create("Button", panel)->transform();
  panel->gameObject()->SetActive(false);
  EXPECT_EQ(root->Find("Panel/Button"), btn);
  EXPECT_EQ(root->Find("Panel"), panel);
  EXPECT_EQ(root->Find("Button"), nullptr);  // direct children only
  EXPECT_EQ(root->Find("Panel/Nope"), nullptr);
  // The test reaches past the direct parent, as btn is a grandchild of root.
  EXPECT_TRUE(btn->IsChildOf(root));
  EXPECT_FALSE(root->IsChildOf(btn));
}

TEST_F(TransformTree, ReparentUnderInactiveParentDeactivates) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Recorder>();
  // Empties the trace of what adding the component recorded, so the next read holds the
  // reparenting events alone.
  TakeTrace();
  a->transform()->SetParent(off->transform());
  EXPECT_EQ(TakeTrace(), (Events{"a.OnDisable"}));
  a->transform()->SetParent(nullptr);
  EXPECT_EQ(TakeTrace(), (Events{"a.OnEnable"}));
}

// A derived transform (as the UI's rect transform) replacing the plain one.
class Boxed : public Transform {
 public:
  int changes = 0;

 protected:
  // Counts the notifications, so the test can tell one placement change from several.
  void OnPlacementChanged() override { ++changes; }
};

TEST_F(TransformTree, DerivedTransformReplacesPlainOneKeepingTreeAndPlacement) {
  GameObject* p = GameObject::Create("p");
  GameObject* go = GameObject::Create("go", p->transform());
  GameObject* ch = GameObject::Create("ch", go->transform());
  go->transform()->set_localPosition({1, 2, 3});
  // From here go->transform() returns the new component, so a pointer fetched earlier no longer
  // names the object's transform.
  auto* box = go->AddComponent<Boxed>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(go->transform(), box);
  EXPECT_EQ(go->components().front().get(), box);
  EXPECT_EQ(box->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(box->parent(), p->transform());
  EXPECT_EQ(p->transform()->GetChild(0), box);
  EXPECT_EQ(ch->transform()->parent(), box);
  box->set_localPosition({0, 0, 0});
  // Exactly one: taking over the old placement must not count as a change.
  EXPECT_EQ(box->changes, 1);
  ScopedLogCapture log;
  EXPECT_EQ(go->AddComponent<Boxed>(), nullptr);
}

}  // namespace
}  // namespace engine::testing
