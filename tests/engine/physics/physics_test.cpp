// Ray casts against box and sphere colliders, with and without the bounding-volume tree.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

namespace engine {
namespace {

// The new object is not handed over for ownership: it lives in the active scene, and tests remove
// it through DestroyImmediate. With the default size the faces lie half a unit either side of pos,
// so a box at z = 1 presents its near face at z = 0.5.
GameObject* Box(const std::string& name, Vector3 pos, Vector3 size = Vector3::one(), int layer = 0) {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position(pos);
  go->set_layer(layer);
  go->AddComponent<BoxCollider>()->set_size(size);
  return go;
}

GameObject* Ball(const std::string& name, Vector3 pos, float radius) {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position(pos);
  go->AddComponent<SphereCollider>()->set_radius(radius);
  return go;
}

// Which collider a ray picks, as its object's name ("" for none).
std::string Pick(const Ray& ray, float maxDistance = Mathf::Infinity, int mask = Physics::DefaultRaycastLayers,
                 RaycastHit* out = nullptr) {
  // The hit is gathered locally and copied out after a success, so a miss leaves the caller's
  // RaycastHit as it was. Since "" stands for no hit, a collider's object must not have an empty
  // name in these tests.
  RaycastHit hit;
  if (!Physics::Raycast(ray, hit, maxDistance, mask)) return "";
  if (out) *out = hit;
  return hit.gameObject()->name();
}

// The origin sits at z = -10, so a surface crossed at height z is z + 10 away; a unit box centred
// at z = 5 is met at 4.5 + 10 = 14.5.
const Ray kDownZ({0, 0, -10}, {0, 0, 1});

// A ray whose direction was set without normalising it.
Ray LongRay() {
  // With a direction of length 7, a distance counted in multiples of the direction would come out
  // as 10 / 7 for a surface 10 units away. The table expects 10, in world units.
  Ray r = kDownZ;
  r.direction = {0, 0, 7};
  return r;
}

// Every case runs with every collider tested in turn (a huge threshold) and through the tree (0).
class Raycasts : public ::testing::TestWithParam<int> {
 protected:
  // The threshold is static, shared by the whole process, so its old value is kept for TearDown;
  // otherwise one parameter's choice would leak into later tests.
  void SetUp() override {
    saved_ = Physics::broadPhaseMinColliders();
    Physics::set_broadPhaseMinColliders(GetParam());
  }
  void TearDown() override {
    // The player ends while the test's own threshold is still in force, and the shared value comes
    // back last.
    player_.reset();
    Physics::set_broadPhaseMinColliders(saved_);
  }
  // GoogleTest builds a new fixture for each test, so each one gets its own player, made before
  // SetUp runs.
  std::unique_ptr<Player> player_ = std::make_unique<Player>(std::make_unique<VirtualClock>(0.02));
  int saved_ = 0;
};

// Each row builds its own world, casts one ray and then has its root objects destroyed, so rows do
// not see each other's colliders. An empty picked name means a miss is expected, and the row's
// distance is then not looked at.
TEST_P(Raycasts, PicksTheNearestColliderTheRayEnters) {
  struct Case {
    const char* what;
    // Scenes are functions so that a world is built when its row runs. Objects created while the
    // table is being filled in would all stand in one scene together.
    std::function<void()> scene;
    Ray ray;
    float maxDistance;
    int mask;
    std::string picked;
    float distance;
  };
  const int all = Physics::AllLayers;
  const Case cases[] = {
      {"miss beside the box",
       [] {
         Box("a", {3, 0, 0});
       },
       kDownZ, Mathf::Infinity, all, "", 0},
      {"box behind the ray",
       [] {
         Box("a", {0, 0, -20});
       },
       kDownZ, Mathf::Infinity, all, "", 0},
      {"nearest of two, far one made first",
       [] {
         // The far box comes first and would be met at 14.5, so a search that stopped at its first
         // hit would return the wrong one.
         Box("far", {0, 0, 5});
         Box("near", {0, 0, 1});
       },
       kDownZ, Mathf::Infinity, all, "near", 10.5f},
      {"inactive object",
       [] {
         // The hidden box would be met at 10.5, before the expected 14.5, so the row fails if
         // inactive objects still take part.
         Box("hidden", {0, 0, 1})->SetActive(false);
         Box("behind", {0, 0, 5});
       },
       kDownZ, Mathf::Infinity, all, "behind", 14.5f},
      {"inactive parent",
       [] {
         GameObject* p = GameObject::Create("parent");
         // The child itself is not switched off; it must drop out because an object above it is
         // inactive.
         Box("child", {0, 0, 1})->transform()->SetParent(p->transform());
         p->SetActive(false);
       },
       kDownZ, Mathf::Infinity, all, "", 0},
      {"disabled collider",
       [] {
         Box("off", {0, 0, 1})->GetComponent<BoxCollider>()->set_enabled(false);
       },
       kDownZ, Mathf::Infinity, all, "", 0},
      {"wrong layer: the box behind on layer 9 is picked",
       [] {
         Box("ui", {0, 0, 1}, Vector3::one(), 5);
         Box("enemy", {0, 0, 5}, Vector3::one(), 9);
       },
       kDownZ, Mathf::Infinity, 1 << 9, "enemy", 14.5f},
      {"default mask skips the Ignore Raycast layer",
       [] {
         Box("ignored", {0, 0, 1}, Vector3::one(), 2);
       },
       kDownZ, Mathf::Infinity, Physics::DefaultRaycastLayers, "", 0},
      {"ray starting inside a box skips it",
       [] {
         // This box spans z = -12 to -8 around the ray's origin. Its far face, 2 units ahead, must
         // not count as a hit either.
         Box("around", {0, 0, -10}, {4, 4, 4});
         Box("ahead", {0, 0, 5});
       },
       kDownZ, Mathf::Infinity, all, "ahead", 14.5f},
      {"beyond maxDistance",
       [] {
         Box("a", {0, 0, 1});
       },
       kDownZ, 10.4f, all, "", 0},
      {"exactly at maxDistance",
       [] {
         // The near face is at z = 0.5, and both 0.5 and 10.5 are exact in binary floating point,
         // so this row really tests that the limit is inclusive; the row above stops 0.1 short.
         Box("a", {0, 0, 1});
       },
       kDownZ, 10.5f, all, "a", 10.5f},
      {"negative maxDistance",
       [] {
         Box("a", {0, 0, 1});
       },
       kDownZ, -1, all, "", 0},
      {"zero direction",
       [] {
         Box("a", {0, 0, 1});
       },
       Ray(), Mathf::Infinity, all, "", 0},
      {"NaN origin in front of a sphere",
       [] {
         // Comparisons with NaN are false, so a test that merely rejects values outside a range
         // would let this ray through.
         Ball("ball", {0, 0, 1}, 1);
       },
       Ray({std::nanf(""), 0, -10}, {0, 0, 1}), Mathf::Infinity, all, "", 0},
      {"direction of any length",
       [] {
         Ball("ball", {0, 0, 1}, 1);
       },
       LongRay(), Mathf::Infinity, all, "ball", 10},
      {"box rotated 45 degrees about z: its corner reaches x = 0.7",
       [] {
         // Half the diagonal of a unit square is about 0.707, so x = 0.65 lies within the turned
         // corner but beyond the 0.5 reached by an unturned side. Turning about z leaves the near
         // face at z = -0.5, hence 9.5.
         Box("diamond", {0, 0, 0})->transform()->set_rotation(Quaternion::Euler({0, 0, 45}));
       },
       Ray({0.65f, 0, -10}, {0, 0, 1}), Mathf::Infinity, all, "diamond", 9.5f},
      {"the same ray misses it unrotated",
       [] {
         Box("square", {0, 0, 0});
       },
       Ray({0.65f, 0, -10}, {0, 0, 1}), Mathf::Infinity, all, "", 0},
      {"box rotated 45 degrees about y: the ray meets its edge nearer",
       [] {
         Box("turned", {0, 0, 0})->transform()->set_rotation(Quaternion::Euler({0, 45, 0}));
       },
       kDownZ, Mathf::Infinity, all, "turned", 10 - std::sqrt(0.5f)},
      {"box scaled by its parent and offset by its centre",
       [] {
         GameObject* p = GameObject::Create("parent");
         p->transform()->set_localScale({2, 2, 2});
         GameObject* b = Box("scaled", {0, 0, 0});
         // Passing false keeps the local values, so the box takes on the parent's scale of 2. Its
         // centre goes from -1 to z = -2 and its half size from 0.5 to 1, which puts the near face
         // at z = -3, 7 units from the origin.
         b->transform()->SetParent(p->transform(), false);
         b->GetComponent<BoxCollider>()->set_center({0, 0, -1});
       },
       kDownZ, Mathf::Infinity, all, "scaled", 7},
      {"box of zero scale",
       [] {
         // The ray runs through y = 0, exactly in the plane of the flattened box, and must still
         // pass through it.
         Box("flat", {0, 0, 0})->transform()->set_localScale({1, 0, 1});
       },
       kDownZ, Mathf::Infinity, all, "", 0},
      {"sphere",
       [] {
         Ball("ball", {0, 0, 2}, 1);
       },
       kDownZ, Mathf::Infinity, all, "ball", 11},
      {"sphere grazed off-centre",
       [] {
         // At 0.6 off the centre of a unit sphere the surface is sqrt(1 - 0.36) = 0.8 in front of
         // the centre plane.
         Ball("ball", {0.6f, 0, 0}, 1);
       },
       kDownZ, Mathf::Infinity, all, "ball", 10 - 0.8f},
      {"sphere radius follows the largest scale",
       [] {
         // The sphere stays a sphere: its radius becomes 3 from the y scale alone, so the hit is
         // at 7. Stretching it into an ellipsoid would leave z untouched and give 9.
         Ball("ball", {0, 0, 0}, 1)->transform()->set_localScale({1, 3, 1});
       },
       kDownZ, Mathf::Infinity, all, "ball", 7},
      {"ray starting inside a sphere skips it",
       [] {
         Ball("around", {0, 0, -10}, 2);
         Ball("ahead", {0, 0, 5}, 1);
       },
       kDownZ, Mathf::Infinity, all, "ahead", 14},
      {"sphere nearer than a box",
       [] {
         Box("box", {0, 0, 3});
         Ball("ball", {0, 0, 0}, 1);
       },
       kDownZ, Mathf::Infinity, all, "ball", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.scene();
    RaycastHit hit;
    EXPECT_EQ(Pick(c.ray, c.maxDistance, c.mask, &hit), c.picked);
    if (!c.picked.empty()) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
      // The point is rebuilt from the normalised direction, so the row with the direction of
      // length 7 also checks that point and distance agree.
      EXPECT_NEAR((hit.point - (c.ray.origin + c.ray.direction.normalized() * c.distance)).magnitude(), 0, 1e-4f);
    }
    // The roots are held in a separate vector because the loop destroys the objects it walks over.
    // Destruction is immediate so that the next row starts with these colliders gone.
    std::vector<GameObject*> roots = SceneManager::GetActiveScene().GetRootGameObjects();
    for (GameObject* root : roots) DestroyImmediate(root);
  }
}

TEST_P(Raycasts, NormalPointsOutOfTheFaceHit) {
  // After a quarter turn about y, the face looking along world -x is one of the box's own z faces.
  // The normal therefore has to be turned back into world space to come out as (-1, 0, 0).
  Box("rotated", {0, 0, 0})->transform()->set_rotation(Quaternion::Euler({0, 90, 0}));
  RaycastHit hit;
  ASSERT_EQ(Pick(Ray({-10, 0, 0}, {1, 0, 0}), Mathf::Infinity, Physics::AllLayers, &hit), "rotated");
  EXPECT_NEAR(hit.normal.x, -1, 1e-5f);
  EXPECT_NEAR(hit.normal.y, 0, 1e-5f);
  EXPECT_NEAR(hit.normal.z, 0, 1e-5f);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
}

// Queries cache world shapes; every kind of change must reach the next query.
TEST_P(Raycasts, SeesChangesMadeAfterTheLastQuery) {
  GameObject* a = Box("a", {0, 0, 1});
  // The fillers stand at x = 5 to 44 and y = 5, clear of the ray. They give the tree many entries,
  // so that a stale one can matter.
  for (int i = 0; i < 40; ++i) Box("filler" + std::to_string(i), {5.0f + i, 5, 0});
  ASSERT_EQ(Pick(kDownZ), "a");
  // From here each change follows a query that could have cached the old shape, and the next query
  // must show the new one.
  a->transform()->set_position({3, 0, 0});
  EXPECT_EQ(Pick(kDownZ), "") << "moved away";
  a->transform()->set_position({0, 0, 1});
  EXPECT_EQ(Pick(kDownZ), "a");
  a->set_layer(2);
  EXPECT_EQ(Pick(kDownZ), "") << "moved to Ignore Raycast";
  a->set_layer(0);
  // Centred at z = 1 with a depth of 5, the box now starts at z = -1.5, which is 8.5 from the
  // ray's origin.
  a->GetComponent<BoxCollider>()->set_size({1, 1, 5});
  RaycastHit hit;
  ASSERT_EQ(Pick(kDownZ, Mathf::Infinity, Physics::DefaultRaycastLayers, &hit), "a");
  EXPECT_NEAR(hit.distance, 8.5f, 1e-5f) << "grown";
  GameObject* p = GameObject::Create("p");
  ASSERT_EQ(Pick(kDownZ), "a");
  a->transform()->SetParent(p->transform());
  // Only the parent is moved: the collider's own local position stays the same, yet its world
  // shape rises to y = 4 and leaves the ray.
  p->transform()->set_position({0, 4, 0});
  EXPECT_EQ(Pick(kDownZ), "") << "its parent moved";
  p->transform()->set_position({0, 0, 0});
  EXPECT_EQ(Pick(kDownZ), "a");
  GameObject* far = GameObject::Find("filler39");
  // This collider jumps from x = 44 to the ray, with its front at z = -2.5, ahead of the front of
  // "a" at -1.5. Bounds left over from its old place would hide it from the tree search.
  far->transform()->set_position({0, 0, -2});
  EXPECT_EQ(Pick(kDownZ), "filler39") << "a far collider moved into the ray's path, in front";
  far->transform()->set_localScale({1, 0, 1});
  EXPECT_EQ(Pick(kDownZ), "a") << "flattened to no volume";
  // A collider left out for having no volume must be able to come back once its scale is restored.
  far->transform()->set_localScale({1, 1, 1});
  EXPECT_EQ(Pick(kDownZ), "filler39") << "given its volume back";
  DestroyImmediate(far);
  DestroyImmediate(a);
  EXPECT_EQ(Pick(kDownZ), "") << "destroyed";
  GameObject* b = Box("b", {0, 0, 1});
  EXPECT_EQ(Pick(kDownZ), "b") << "added";
  // The clone's front is at z = -1.5, ahead of the original's at 0.5, so it is the nearest while
  // both exist.
  GameObject* clone = Instantiate(b, Vector3(0, 0, -1), Quaternion::identity());
  EXPECT_EQ(Pick(kDownZ), clone->name()) << "a clone of a live collider takes part too";
  DestroyImmediate(b);
  EXPECT_EQ(Pick(kDownZ), clone->name()) << "and stays when its original goes";
}

// Many colliders in a line along the ray: the tree must still find the nearest, not the first leaf's.
TEST_P(Raycasts, NearestAmongManyInAnyOrder) {
  // 37 and 100 share no factor, so (i * 37) % 100 takes each value from 0 to 99 once. Creation is
  // shuffled, starting with box63, while box k still stands at z = 3k.
  for (int i = 99; i >= 0; --i) Box("box" + std::to_string((i * 37) % 100), {0, 0, 3.0f * ((i * 37) % 100)});
  // This row spans x = 1.5 to 2.5, beside the ray, so tree bounds that cover both rows are entered
  // without all their colliders being hit.
  for (int i = 0; i < 100; ++i) Box("side" + std::to_string(i), {2.0f, 0, 3.0f * i});
  EXPECT_EQ(Pick(kDownZ), "box0");
  EXPECT_EQ(Pick(Ray({0, 0, 1000}, {0, 0, -1})), "box99");
  // The origin lies past box0, which ends at 0.5, and before box1, which starts at 2.5.
  EXPECT_EQ(Pick(Ray({0, 0, 1.6f}, {0, 0, 1})), "box1");
}

// A threshold of 1 << 30 is far above any collider count here and 0 is met by any count, so the
// two values force the two search paths. The lambda names the runs after them.
INSTANTIATE_TEST_SUITE_P(Physics, Raycasts, ::testing::Values(1 << 30, 0), [](const auto& info) {
  return info.param == 0 ? std::string("Tree") : std::string("EachCollider");
});

TEST(Colliders, TemplatesSetTheirShape) {
  Player player(std::make_unique<VirtualClock>(0.02));
  // The types must be registered before BuildTemplate can look them up by name. The JSON below
  // names them both with and without the "engine." prefix.
  RegisterPhysicsTypes();
  std::string error;
  auto root = BuildTemplate(R"({"name": "Enemy", "layer": 9, "components": [
      {"type": "engine.Transform", "fields": {"localPosition": [0, 0, 4]}},
      {"type": "BoxCollider", "fields": {"center": [0, 0, -1], "size": [2, 2, 2]}},
      {"type": "engine.SphereCollider", "fields": {"center": [0, 0, 0], "radius": 0.25}}]})",
                            nullptr, error);
  ASSERT_TRUE(root) << error;
  EXPECT_EQ(Pick(kDownZ), "") << "a template takes no part in queries";
  GameObject* enemy = Instantiate(root.get());
  RaycastHit hit;
  ASSERT_EQ(Pick(kDownZ, Mathf::Infinity, 1 << 9, &hit), enemy->name());
  // The box centre is at 4 - 1 = 3 and its half size is 1, so its front is at z = 2, 12 units
  // away. The sphere on the same object starts at 3.75, so the box must be the collider reported.
  EXPECT_NEAR(hit.distance, 12, 1e-5f);
  EXPECT_NE(dynamic_cast<BoxCollider*>(hit.collider.get()), nullptr);
  EXPECT_NEAR(enemy->GetComponent<SphereCollider>()->radius(), 0.25f, 1e-6f);
}

TEST(Colliders, ASingleColliderTestIgnoresLayerAndKeepsTheInsideRule) {
  Player player(std::make_unique<VirtualClock>(0.02));
  // Layer 2 is the one the default mask skips, but a direct test on the collider takes no mask and
  // must still hit.
  GameObject* go = Box("a", {0, 0, 1}, Vector3::one(), 2);
  auto* box = go->GetComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(box->Raycast(kDownZ, hit, 100));
  EXPECT_EQ(hit.collider.get(), box);
  EXPECT_NEAR(hit.distance, 10.5f, 1e-5f);
  EXPECT_FALSE(box->Raycast(kDownZ, hit, 10));
  EXPECT_FALSE(box->Raycast(Ray({0, 0, 1}, {0, 0, 1}), hit, 100)) << "starts inside";
}

}  // namespace
}  // namespace engine
