/*
 * Tests building object trees from JSON templates, on their own, inside bundles and from resource
 * folders, and instantiating them as live objects. Test types are registered with the reflection
 * system first, because the builder finds components and fields by their registered names. A built
 * template stays asleep, and Instantiate makes the clone whose components wake. The tests also fix
 * how long a template lives after its bundle closes, and that a refused template or scene leaves
 * no objects behind.
 */
#include "engine/assets/template.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using qv_test::ScratchDir;

enum class Mode { Slow, Fast };
struct Stats {
  int hp = 0;
  float speed = 0;
};

// Has one field for each kind of value the builder is tested with, from plain numbers to asset
// pointers and scene references. The awakes counter is not registered as a field; it tells a
// sleeping template (0) from a live clone (1).
class Door : public Behaviour {
 public:
  float speed = 0;
  int count = 0;
  std::string label;
  Mode mode = Mode::Slow;
  Vector3 offset;
  Color tint;
  std::vector<int> steps;
  std::map<std::string, int> table;
  Stats stats;
  std::shared_ptr<Sprite> icon;
  std::shared_ptr<Material> mat;
  Ref<GameObject> target;
  Ref<Door> other;
  int awakes = 0;

 protected:
  void Awake() override { ++awakes; }
};

void RegisterTestTypes() {
  static std::once_flag once;
  // SetUp calls this for every test, but the registry outlives a single test, so the types are
  // registered once per process.
  std::call_once(once, [] {
    Reflect<Mode>("Test.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
    Reflect<Stats>("Test.Stats").Field("hp", &Stats::hp).Field("speed", &Stats::speed);
    // Templates may use the full name or the short one: the JSON in these tests says both
    // "Test.Door" and "Door". The Base link is what lets a template set "enabled", which Door does
    // not list itself.
    Reflect<Door>("Test.Door")
        .Base<Behaviour>()
        .Field("speed", &Door::speed)
        .Field("count", &Door::count)
        .Field("label", &Door::label)
        .Field("mode", &Door::mode)
        .Field("offset", &Door::offset)
        .Field("tint", &Door::tint)
        .Field("steps", &Door::steps)
        .Field("table", &Door::table)
        .Field("stats", &Door::stats)
        .Field("icon", &Door::icon)
        .Field("mat", &Door::mat)
        .Field("target", &Door::target)
        .Field("other", &Door::other);
  });
}

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    player_ = std::make_unique<Player>(std::make_unique<VirtualClock>(0.02));
  }
  void TearDown() override {
    // Bundles and cached assets are released before the player goes, so the objects they own end
    // while it still exists.
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    Resources::ClearCache();
    Resources::SetSearchPaths({});
    player_.reset();
  }

  std::shared_ptr<AssetBundle> Open(const BundleWriter& w, const std::string& file) {
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failed write the load still runs, and callers check the result.
    EXPECT_TRUE(w.WriteToFile(dir_.File(file), error)) << error;
    return AssetBundle::LoadFromFile(dir_.File(file));
  }

  std::unique_ptr<Player> player_;
  ScratchDir dir_;
};

// The root's Door sets nearly every kind of field. Its two $object paths are relative to the
// template's root and point at nodes that appear further down in the JSON, so they can be resolved
// only once those children exist.
const Json kPanel = Json::parse(R"({
  "name": "Panel", "layer": 5, "tag": "UI",
  "components": [
    {"type": "engine.Transform", "fields": {"localPosition": [1, 2, 3], "localScale": [2, 2, 2]}},
    {"type": "Door", "fields": {
      "speed": 1.5, "count": 7, "label": "开门", "mode": "Fast", "offset": [0, 1, 0], "tint": [1, 0, 0],
      "steps": [1, 2, 3], "table": {"a": 1, "b": 2}, "stats": {"hp": 10, "speed": 0.5},
      "target": {"$object": "Body/Hinge"}, "other": {"$object": "Body"}, "enabled": false}}
  ],
  "children": [
    {"name": "Body", "active": false, "components": [{"type": "Test.Door", "fields": {"count": 1}}],
     "children": [{"name": "Hinge"}]}
  ]
})");

TEST_F(TemplateTest, BuildsTheTreeAndSetsEveryKindOfField) {
  std::string error;
  auto root = BuildTemplate(kPanel.dump(), nullptr, error);
  ASSERT_TRUE(root) << error;
  EXPECT_TRUE(root->isTemplate());
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(root->tag(), "UI");
  EXPECT_EQ(root->transform()->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(root->transform()->localScale(), Vector3(2, 2, 2));
  auto* door = root->GetComponent<Door>();
  ASSERT_TRUE(door);
  EXPECT_EQ(door->awakes, 0);  // templates stay asleep
  EXPECT_FLOAT_EQ(door->speed, 1.5f);
  EXPECT_EQ(door->count, 7);
  EXPECT_EQ(door->label, "开门");
  EXPECT_EQ(door->mode, Mode::Fast);
  EXPECT_EQ(door->offset, Vector3(0, 1, 0));
  // The JSON gives three numbers for tint; the missing alpha becomes 1.
  EXPECT_EQ(door->tint, Color(1, 0, 0, 1));
  EXPECT_EQ(door->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(door->table, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(door->stats.hp, 10);
  EXPECT_FALSE(door->enabled());
  Transform* body = root->transform()->Find("Body");
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->gameObject()->activeSelf());
  // The same kind of path serves both fields, and the field's type decides the result: a Ref to
  // GameObject gets the node itself, a Ref to Door gets the Door on that node.
  EXPECT_EQ(door->target.get(), root->transform()->Find("Body/Hinge")->gameObject());
  EXPECT_EQ(door->other.get(), body->gameObject()->GetComponent<Door>());
}

TEST_F(TemplateTest, InstantiatedCloneWakesUpAndPointsIntoItself) {
  std::string error;
  auto root = BuildTemplate(kPanel.dump(), nullptr, error);
  ASSERT_TRUE(root) << error;
  GameObject* clone = Instantiate(root.get());
  ASSERT_TRUE(clone);
  auto* door = clone->GetComponent<Door>();
  // This Door has enabled set to false and still wakes: Awake depends on the object being active,
  // not on the component being enabled.
  EXPECT_EQ(door->awakes, 1);
  // References inside the tree must be redirected to the clone's own nodes. If they kept pointing
  // into the template, changing the clone's target would alter the source.
  EXPECT_EQ(door->target.get(), clone->transform()->Find("Body/Hinge")->gameObject());
  EXPECT_EQ(root->GetComponent<Door>()->awakes, 0);
}

TEST_F(TemplateTest, BadTemplatesFailNamingWhatIsWrong) {
  const struct {
    const char* what;
    const char* json;
    const char* mentions;
  } cases[] = {
      {"not JSON", "{", "JSON"},
      {"unknown component", R"({"name":"A","components":[{"type":"Nope.Widget"}]})", "Nope.Widget"},
      {"not a component", R"({"name":"A","components":[{"type":"Test.Stats"}]})", "Test.Stats"},
      {"unknown field", R"({"name":"A","components":[{"type":"Door","fields":{"sped":1}}]})", "sped"},
      {"wrong kind", R"({"name":"A","components":[{"type":"Door","fields":{"count":"seven"}}]})", "count"},
      {"int overflow", R"({"name":"A","components":[{"type":"Door","fields":{"count":9999999999}}]})", "count"},
      {"unknown enum member", R"({"name":"A","components":[{"type":"Door","fields":{"mode":"Warp"}}]})", "Warp"},
      {"short vector", R"({"name":"A","components":[{"type":"Door","fields":{"offset":[1,2]}}]})", "offset"},
      {"bad path", R"({"name":"A","components":[{"type":"Door","fields":{"target":{"$object":"Nope"}}}]})", "Nope"},
      {"missing asset", R"({"name":"A","components":[{"type":"Door","fields":{"icon":"ghost"}}]})", "ghost"},
      {"bad layer", R"({"name":"A","layer":40})", "layer"},
      {"child not object", R"({"name":"A","children":[3]})", "node"},
      {"deep error names its node", R"({"name":"A","children":[{"name":"B","components":[{"type":"Zz"}]}]})", "A/B"},
  };
  // Each case breaks one thing and expects that thing's name in the message. The overflow case
  // uses 9999999999, which is above the int maximum of 2147483647 and must be refused rather than
  // wrapped. The last case expects the node's path, A/B, so that a fault deep in a tree can be
  // located.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(BuildTemplate(c.json, nullptr, error)) << c.what;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_TRUE(AllSceneObjects(true).empty());  // nothing half-built leaked into the scene
}

TEST_F(TemplateTest, NestedTemplatesWithAssetsAcrossBundles) {
  BundleWriter common("common.assetbundle");
  common.AddTexture("atlas", *assets_test::GradientTexture(8, 8));
  common.AddSprite("btn", "atlas", Rect(0, 0, 4, 4));
  // The bare name "btn" is looked up in the bundle that holds this template. It must still resolve
  // there when the template is nested in one from another bundle.
  common.AddTemplate("Button", Json::parse(R"({"name":"Button","components":[
      {"type":"Door","fields":{"icon":"btn","count":1}}]})"));
  BundleWriter ui("ui_login.assetbundle");
  ui.AddMaterial("glow", Material("UI/Glow"));
  // Login mixes both forms of asset reference: a bare name for its own bundle, and a bundle and
  // name pair for another one. The child takes the Button template, renames it to Ok and patches
  // count on its Door.
  ui.AddTemplate("Login", Json::parse(R"({"name":"Login","components":[
      {"type":"Door","fields":{"mat":"glow","icon":{"bundle":"common.assetbundle","name":"btn"},
                               "other":{"$object":"Ok"}}}],
    "children":[{"template":{"bundle":"common.assetbundle","name":"Button"},"name":"Ok",
                 "components":[{"type":"Door","fields":{"count":2}}]}]})"));
  // Both bundles have to be open before login is loaded, since its references reach into
  // common.assetbundle.
  auto dep = Open(common, "common.assetbundle");
  auto bundle = Open(ui, "ui_login.assetbundle");
  ASSERT_TRUE(dep && bundle);

  // The asset was added as "Login"; the lookup ignores case.
  auto login = bundle->LoadAsset<GameObject>("login");
  ASSERT_TRUE(login);
  auto* door = login->GetComponent<Door>();
  auto btn = dep->LoadAsset<Sprite>("btn");
  // Compared by pointer: the reference across bundles yields the same sprite object that the other
  // bundle hands out.
  EXPECT_EQ(door->icon, btn);
  EXPECT_EQ(door->mat, bundle->LoadAsset<Material>("glow"));
  Transform* ok = login->transform()->Find("Ok");
  ASSERT_TRUE(ok);
  auto* okDoor = ok->gameObject()->GetComponent<Door>();
  EXPECT_EQ(okDoor->count, 2);   // patched
  EXPECT_EQ(okDoor->icon, btn);  // from the nested template
  EXPECT_EQ(okDoor->awakes, 0);
  // Listing a Door for a nested template that already has one changes the existing component and
  // does not add a second.
  EXPECT_EQ(ok->gameObject()->GetComponents<Door>().size(), 1u);
  // The path finds the child by its new name, Ok, not by the nested template's own name.
  EXPECT_EQ(door->other.get(), okDoor);
  EXPECT_EQ(dep->LoadAsset<GameObject>("Button")->GetComponent<Door>()->count, 1);  // source untouched
}

// A template lives as long as the bundle's other assets: only Unload(true), destruction or unused-asset
// collection end it; closing the bundle alone does not.
TEST_F(TemplateTest, TemplateLifetimeAcrossUnloadAndCollection) {
  // Pointer means the test keeps no ownership, just a watching Ref; Owner means it also holds the
  // shared pointer from templateOwner.
  enum class Hold { Pointer, Owner };
  struct Case {
    const char* what;
    bool unloadAll;
    Hold hold;
    bool aliveAfterUnload, aliveAfterCollect;
  } cases[] = {
      {"Unload(true)", true, Hold::Owner, false, false},
      {"Unload(false), pointer only", false, Hold::Pointer, true, false},
      {"Unload(false), owner held", false, Hold::Owner, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BundleWriter w("t.assetbundle");
    w.AddTemplate("Thing", Json::parse(R"({"name":"Thing","children":[{"name":"Kid"}]})"));
    auto bundle = Open(w, "t.assetbundle");
    // The shared pointer returned by the load is dropped at once, so in the Pointer case the test
    // has no claim on the template.
    GameObject* tpl = bundle->LoadAsset<GameObject>("thing").get();
    ASSERT_TRUE(tpl);
    // The child is watched as well, to show that the tree lives and dies as a whole.
    Ref<GameObject> ref(tpl), kid(tpl->transform()->Find("Kid")->gameObject());
    std::shared_ptr<GameObject> owner = c.hold == Hold::Owner ? tpl->templateOwner() : nullptr;
    // With true, the template is destroyed even though owner still holds a shared pointer to it.
    // With false, it survives in both remaining cases, held or not.
    bundle->Unload(c.unloadAll);
    EXPECT_EQ(bool(ref), c.aliveAfterUnload);
    EXPECT_EQ(bool(kid), c.aliveAfterUnload);
    if (ref) {
      // A template whose bundle has been closed can still be instantiated, children included.
      GameObject* clone = Instantiate(ref.get());
      ASSERT_TRUE(clone);
      EXPECT_TRUE(clone->transform()->Find("Kid"));
      DestroyImmediate(clone);
    }
    // The first collection separates the two Unload(false) cases: the template without an owner
    // goes, the held one stays.
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(bool(ref), c.aliveAfterCollect);
    // Once the owner lets go, the next collection must end the last survivor, so ref is empty in
    // all three cases.
    owner.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_FALSE(ref);
  }
}

TEST_F(TemplateTest, DestroyedTemplateOfAClosedBundleIsNotCollectedAgain) {
  BundleWriter w("t.assetbundle");
  w.AddTemplate("Thing", Json::parse(R"({"name":"Thing"})"));
  auto bundle = Open(w, "t.assetbundle");
  Ref<GameObject> ref(bundle->LoadAsset<GameObject>("thing").get());
  // From here the template is an orphan: alive, but with no open bundle behind it. Destroying it
  // by hand must also take it out of the orphans' count, hence the 0 below.
  bundle->Unload(false);
  DestroyImmediate(ref.get());
  EXPECT_FALSE(ref);
  EXPECT_EQ(AssetBundle::ReleaseUnusedOrphans(), 0);
}

// Nesting past the limit is refused before a tree exists, wherever it sits; below the limit, what an
// error message quotes stays short.
TEST_F(TemplateTest, DeepNestingIsRefusedAndQuotedShort) {
  // Wraps the given field text in a one-node template, so the cases differ just in the value they
  // nest.
  const auto door = [](const std::string& fields) {
    return R"({"name":"A","components":[{"type":"Door","fields":{)" + fields + "}}]}";
  };
  std::string children;
  // The text is put together with loops, so the test itself does not recurse however deep the
  // nesting is.
  for (int i = 0; i < 10000; ++i) children += R"({"name":"n","children":[)";
  children += R"({"name":"leaf"})";
  for (int i = 0; i < 10000; ++i) children += "]}";
  const struct {
    const char* what;
    std::string json;
    const char* mentions;
  } cases[] = {
      {"deep field value", door(R"("steps":)" + qv_test::DeepArray()), "deeper than 512 levels"},
      {"deep scene reference", door(R"("target":)" + qv_test::DeepArray(qv_test::kDeepLevels, R"({"$object":""})")),
       "deeper than 512 levels"},
      {"10,000 levels of children", children, "deeper than 512 levels"},
      {"deep value of the wrong kind", door(R"("count":)" + qv_test::DeepArray(500)), "count"},
  };
  // The last case stays below the limit: 500 arrays inside the root object, the components array,
  // the component and its fields make 504 levels. It therefore parses and fails on its kind
  // instead, and the size check makes sure that the message does not quote the whole value.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(BuildTemplate(c.json, nullptr, error)) << c.what;
    // The error is cut to 200 characters, so a failing case does not flood the test output.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error.substr(0, 200);
    EXPECT_LT(error.size(), 400u) << c.what;
  }
  EXPECT_TRUE(AllSceneObjects(true).empty());

  ScratchDir dir;
  dir.Write("Deep.scene.json", R"({"roots":[{"name":"X","children":)" + qv_test::DeepArray() + "}]}");
  std::string error;
  EXPECT_FALSE(SceneFile::Instantiate(dir.File("Deep.scene.json"), error));
  // Scene files have the same limit, with the file name put in front of the message.
  EXPECT_NE(error.find("Deep.scene.json: JSON nested deeper than 512 levels"), std::string::npos) << error;
}

TEST_F(TemplateTest, BrokenTemplateInABundleLogsTheBundleAndAsset) {
  BundleWriter w("t.assetbundle");
  w.AddTemplate("Bad", Json::parse(R"({"name":"Bad","components":[{"type":"Nope"}]})"));
  auto bundle = Open(w, "t.assetbundle");
  ScopedLogCapture log;
  EXPECT_FALSE(bundle->LoadAsset<GameObject>("bad"));
  // One entry has to carry both the bundle's name and the cause, since the caller gets just a null
  // pointer.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_NE(log.entries()[0].text.find("t.assetbundle"), std::string::npos);
  EXPECT_NE(log.entries()[0].text.find("Nope"), std::string::npos);
}

TEST_F(TemplateTest, BuiltInTemplatesAndScenesComeFromTheResourcesFolders) {
  ScratchDir app, beside;
  Resources::SetSearchPaths({app.path().string(), beside.path().string()});
  beside.Write("pic.png", assets_test::GradientPng(2, 2));
  // The double extension marks the file as a template; it is loaded below by its stem, UILoading.
  // It sits in the second search folder together with the picture that its icon names.
  beside.Write("UILoading.template.json",
               std::string(R"({"name":"UILoading","components":[{"type":"Door","fields":{"icon":"pic"}}]})"));
  app.Write("Start.scene.json", std::string(R"({"scene":"Start","roots":[
      {"name":"GameManager","components":[{"type":"Door","fields":{"count":3}}]},
      {"name":"UI","children":[{"name":"Canvas"}]}]})"));
  // The first root is valid and the second is not, so X would be left behind if roots were added
  // to the scene one by one as they are read.
  app.Write("Broken.scene.json", std::string(R"({"roots":[{"name":"X"},{"components":[{"type":"Nope"}]}]})"));

  auto loading = Resources::Load<GameObject>("UILoading");
  ASSERT_TRUE(loading);
  // The PNG has no sprite file of its own, so both the icon field and the direct load get the
  // sprite made from the picture, and it has to be the same object.
  EXPECT_EQ(loading->GetComponent<Door>()->icon, Resources::Load<Sprite>("pic"));

  // Has to come before LoadSceneNow, which gets the scene named Start through this provider, from
  // Start.scene.json in the search folders.
  SceneFile::UseResourcesAsSceneProvider();
  ASSERT_TRUE(SceneManager::LoadSceneNow("Start"));
  GameObject* gm = GameObject::Find("GameManager");
  ASSERT_TRUE(gm);
  EXPECT_EQ(gm->GetComponent<Door>()->count, 3);
  // Objects from a scene file are live straight away, so Awake has run once, unlike in a loaded
  // template.
  EXPECT_EQ(gm->GetComponent<Door>()->awakes, 1);
  EXPECT_TRUE(GameObject::Find("UI/Canvas"));

  std::string error;
  EXPECT_FALSE(SceneFile::Instantiate(app.File("Broken.scene.json"), error));
  EXPECT_NE(error.find("Broken.scene.json"), std::string::npos);
  EXPECT_FALSE(GameObject::Find("X"));  // a bad scene adds nothing
}

}  // namespace
}  // namespace engine
