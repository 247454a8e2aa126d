// QvInputMgr picking through the real script host, MouseMoveandScale and LookAtCamera.
#include "ui/qv_input_mgr.h"

#include <gtest/gtest.h>

#include <string>

#include "data/qv_util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_runtime.h"
#include "tests/ui/ui_fixture.h"
#include "ui/look_at_camera.h"
#include "ui/mouse_moveand_scale.h"
#include "ui/ui_manager.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::Input;
using engine::Vector2;
using engine::Vector3;

// On the 1080 x 2400 screen an orthographic camera of size 5 shows 240 pixels per unit, centred.
Vector2 ScreenOf(float x, float y) { return {540 + 240 * x, 1200 + 240 * y}; }

// For example, kGoblin is (540, 1680), kOrc is (540, 720) and kButton is (180, 1200). These pixels
// hold only for the 1080 x 2400 screen and the camera placed in SetUp.
const Vector2 kGoblin = ScreenOf(0, 2), kOrc = ScreenOf(0, -2), kButton = ScreenOf(-1.5f, 0);
const Vector2 kWall = ScreenOf(1.5f, 0), kNothing = ScreenOf(1.5f, -3);

// Colliders sit at z = 0, in front of the camera at z = -10, and the layer decides whether a hit
// counts as an enemy, as UI or as neither.
GameObject* Collider(const char* name, float x, float y, int layer) {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position({x, y, 0});
  go->set_layer(layer);
  go->AddComponent<engine::BoxCollider>();
  return go;
}

// The UI camera (tagged "GuiCamera", so also the world camera until a battle camera is set) at z = -10,
// enemies on layer 9, a button on layer "UI", a wall on the default layer, and BattlePanel.SelectEnemy
// recording the names it is given.
class QvInputMgrTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine::UIRuntime::Install(*player);
    Input::Reset();
    GameObject* camObj = GameObject::Create("GuiCamera");
    camObj->set_tag("GuiCamera");
    camObj->transform()->set_position({0, 0, -10});
    camera = camObj->AddComponent<engine::Camera>();
    camera->orthographic = true;
    ui = AppFacade::Instance().AddManager<UIManager>(ManagerName::UI);
    ASSERT_NE(ui, nullptr);
    // The camera must be in place before QvInputMgr starts, because that component takes the UI
    // manager at its start.
    ui->mCamera = camera;
    Collider("Goblin", 0, 2, 9);
    Collider("Orc", 0, -2, 9);
    Collider("Button", -1.5f, 0, 5);
    Collider("Wall", 1.5f, 0, 0);
    lua->DoString("BattlePanel = {SelectEnemy = function(name) log[#log + 1] = name end}");
    input = managerHost->AddComponent<QvInputMgr>();
    // Runs the start of the components, so that tests begin with a connected input manager.
    Frames(1);
  }
  void TearDown() override {
    // The component goes first, while the UI manager it refers to still exists. Tests that destroy
    // it themselves set the pointer to null, which skips this step.
    if (input) engine::DestroyImmediate(input);
    AppFacade::Instance().RemoveManager(ManagerName::UI);
    AppFacade::Instance().RemoveManager(ManagerName::ObjectPool);
    // The battle camera and the input state are static and would carry over into the next test.
    QvUtil::ResetState();
    Input::Reset();
    UiFixture::TearDown();
  }

  // Each helper sets the state and then runs one frame, because a press and a release are seen as
  // changes between frames. Setting both without a frame in between would show no click.
  void Press(Vector2 p) {
    Input::SetMousePosition(p);
    Input::SetMouseButton(0, true);
    Frames(1);
  }
  void Release(Vector2 p) {
    Input::SetMousePosition(p);
    Input::SetMouseButton(0, false);
    Frames(1);
  }
  void Click(Vector2 down, Vector2 up) {
    Press(down);
    Release(up);
  }
  // Only queues the touch and runs no frame, so a test can put several fingers into the same
  // frame.
  void Touch(int finger, Vector2 p, engine::TouchPhase phase) {
    engine::Touch t;
    t.fingerId = finger;
    t.position = p;
    t.phase = phase;
    Input::InjectTouch(t);
  }
  // Began and Ended are delivered in separate frames, as finger 0.
  void Tap(Vector2 down, Vector2 up) {
    Touch(0, down, engine::TouchPhase::Began);
    Frames(1);
    Touch(0, up, engine::TouchPhase::Ended);
    Frames(1);
  }

  engine::Camera* camera = nullptr;
  UIManager* ui = nullptr;
  QvInputMgr* input = nullptr;
};

TEST_F(QvInputMgrTest, ChooseModeFollowsBattleStart) {
  Click(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "") << "choose mode is off at start";
  ui->BattleStart(true);
  // BattleStart reaches the input manager through the receiver it registered, so the flag changes
  // without a frame.
  EXPECT_TRUE(input->bChooseTime);
  Click(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "Goblin");
  ui->BattleStart(false);
  Click(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "");
}

TEST_F(QvInputMgrTest, MouseClicksPickOnlyWhatNeitherStartsNorEndsOnTheUi) {
  ui->BattleStart(true);
  struct Case {
    const char* what;
    Vector2 down, up;
    int held;  // frames between press and release
    const char* picked;
  };
  // Both ends of the click matter for the UI check, but only the release point decides the target:
  // pressing on Goblin and releasing on Orc five frames later picks Orc. Wall has a collider yet
  // is not on layer 9, so hitting it records nothing.
  const Case cases[] = {
      {"a click on an enemy", kOrc, kOrc, 0, "Orc"},
      {"pressed on the UI, released over an enemy", kButton, kGoblin, 0, ""},
      {"pressed over an enemy, released on the UI", kGoblin, kButton, 0, ""},
      {"held over several frames: the release point counts", kGoblin, kOrc, 5, "Orc"},
      {"a collider off layer 9", kWall, kWall, 0, ""},
      {"nothing under the pointer", kNothing, kNothing, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(c.down);
    // Press has already run one frame, so these are additional frames with the button down and the
    // pointer still.
    Frames(c.held);
    Release(c.up);
    EXPECT_EQ(Calls(), c.picked);
  }
}

TEST_F(QvInputMgrTest, TouchesOnAPhonePickWithOneFingerOnly) {
  (**host).platform = engine::PlatformKind::android;
  // The platform was switched to a phone above, so from here on picking listens to touches.
  ui->BattleStart(true);
  Click(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "") << "the mouse is not read on a phone";
  Tap(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "Goblin");
  EXPECT_EQ(input->touchPos, kGoblin);
  Tap(kButton, kOrc);
  EXPECT_EQ(Calls(), "") << "began on the UI";
  Tap(kOrc, kButton);
  EXPECT_EQ(Calls(), "") << "ended on the UI";
  EXPECT_TRUE(input->isOnUI);
  Touch(0, kNothing, engine::TouchPhase::Canceled);
  Frames(1);
  EXPECT_EQ(Calls(), "") << "a cancelled touch over nothing";

  // Two fingers: nothing until one remains; then that one's release picks.
  Touch(0, kGoblin, engine::TouchPhase::Began);
  Touch(1, kOrc, engine::TouchPhase::Began);
  Frames(1);
  Touch(0, kGoblin, engine::TouchPhase::Ended);
  // The second finger is still reported in the frame where the first one ends, so that frame has
  // two touches and must not pick. In the next frame finger 1 is alone, and its end picks Orc.
  Touch(1, kOrc, engine::TouchPhase::Stationary);
  Frames(1);
  EXPECT_EQ(Calls(), "");
  Touch(1, kOrc, engine::TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Calls(), "Orc");
}

TEST_F(QvInputMgrTest, BattleCameraReplacesTheWorldCamera) {
  GameObject* battle = GameObject::Create("BattleCamera");
  battle->transform()->set_position({0, 4, -10});  // Goblin (y = 2) now sits 2 units below the centre
  battle->AddComponent<engine::Camera>()->orthographic = true;
  QvUtil::SetBattleCamera(battle);
  EXPECT_EQ(QvInputMgr::mWorlCamera.get(), battle->GetComponent<engine::Camera>());
  // With the centre at y = 4, Goblin at y = 2 appears at 1200 - 480 = 720. That is the pixel where
  // the UI camera shows Orc, so getting Goblin proves that the battle camera was used.
  EXPECT_EQ(QvInputMgr::GetObjectOnScreenPosition(Vector3(ScreenOf(0, -2))), GameObject::Find("Goblin"));
  // The lookup itself reports the name to the script, without a click or choose mode.
  EXPECT_EQ(Calls(), "Goblin");
}

TEST_F(QvInputMgrTest, AFailingScriptIsLoggedAndThePickStands) {
  engine::ScopedLogCapture log;
  lua->DoString("function BattlePanel.SelectEnemy(name) error('no battle for ' .. name) end");
  EXPECT_EQ(QvInputMgr::GetObjectOnScreenPosition(Vector3(kGoblin)), GameObject::Find("Goblin"));
  // The script error is caught and logged once, and the object is still returned to the caller.
  EXPECT_EQ(log.Count("no battle for Goblin"), 1);
  lua->DoString("BattlePanel = nil");
  EXPECT_EQ(QvInputMgr::GetObjectOnScreenPosition(Vector3(kOrc)), GameObject::Find("Orc")) << "no script to tell";
}

TEST_F(QvInputMgrTest, BaseLandProjection) {
  // The pixel is (780, 1680). The view is orthographic and unrotated, so x and y carry over to the
  // plane z = 0 unchanged.
  Vector3 p = QvInputMgr::GetPositionOnBaseLand(Vector3(ScreenOf(1, 2)));
  EXPECT_NEAR(p.x, 1, 1e-4f);
  EXPECT_NEAR(p.y, 2, 1e-4f);
  EXPECT_NEAR(p.z, 0, 1e-4f);
  camera->transform()->set_position({0, 0, 10});  // in front of the plane, looking away from it
  // The zero vector is the answer when the view ray misses the plane. The pixel stands for (1, 2),
  // so a real projection could not be mistaken for it.
  EXPECT_EQ(QvInputMgr::GetPositionOnBaseLand(Vector3(ScreenOf(1, 2))), Vector3::zero());
}

TEST_F(QvInputMgrTest, WithoutCamerasOrUiManagerNothingIsPickedOrProjected) {
  ui->BattleStart(true);
  // Only the UI manager loses its camera; the world camera remains, which is why the click below
  // still finds Goblin.
  ui->mCamera = nullptr;
  EXPECT_EQ(QvInputMgr::GetUIOnScreen(Vector3(kButton)), nullptr) << "UI manager without a camera";
  Click(kButton, kGoblin);
  EXPECT_EQ(Calls(), "Goblin") << "with no UI camera the button does not count as UI";
  AppFacade::Instance().RemoveManager(ManagerName::UI);
  // A frame is run to show that the update copes with the manager being gone.
  Frames(1);
  EXPECT_EQ(QvInputMgr::GetUIOnScreen(Vector3(kButton)), nullptr) << "no UI manager";
  // Destroying the camera object takes away the world camera too, so picking answers null and
  // projection answers zero.
  engine::DestroyImmediate(camera->gameObject());
  EXPECT_EQ(QvInputMgr::GetObjectOnScreenPosition(Vector3(kGoblin)), nullptr);
  EXPECT_EQ(QvInputMgr::GetPositionOnBaseLand(Vector3(kGoblin)), Vector3::zero());
  Click(kGoblin, kGoblin);
  EXPECT_EQ(Calls(), "");
}

TEST_F(QvInputMgrTest, UiTestBeforeStartAnswersNone) {
  engine::DestroyImmediate(input);
  input = nullptr;
  // The pointer is static and would otherwise carry over from the destroyed component, hiding what
  // the new one answers before its start.
  QvInputMgr::mgr = nullptr;
  input = managerHost->AddComponent<QvInputMgr>();
  EXPECT_EQ(QvInputMgr::GetUIOnScreen(Vector3(kButton)), nullptr) << "the UI manager is taken at start";
  // The first frame runs the start, after which the same query finds the button.
  Frames(1);
  EXPECT_EQ(QvInputMgr::GetUIOnScreen(Vector3(kButton)), GameObject::Find("Button"));
}

TEST_F(QvInputMgrTest, DestructionDisconnectsBattleStart) {
  engine::DestroyImmediate(input);
  input = nullptr;
  // The receivers are static and would outlive the component, so its destruction has to empty
  // them; BattleStart would otherwise call into a destroyed object.
  EXPECT_FALSE(UIManager::chooseTimeReceiver);
  EXPECT_FALSE(QvUtil::worldCameraReceiver);
  ui->BattleStart(true);  // reaches nothing, breaks nothing
}

TEST_F(QvInputMgrTest, StoredObjectAndMouseDownPos) {
  GameObject* goblin = GameObject::Find("Goblin");
  input->set_StoredObject(goblin);
  EXPECT_EQ(input->StoredObject(), goblin);
  input->ReleaseStoredObject();
  EXPECT_EQ(input->StoredObject(), nullptr);
  // No button was pressed in this test, so the position still has its initial value.
  EXPECT_EQ(input->MouseDownPos(), Vector2(0, 0));
}

// A 16:9 screen for the map camera.
class MapCameraTest : public QvInputMgrTest {
 protected:
  // Changes only the screen size in the base fixture's settings. The pixel constants above do not
  // fit this screen, so the map tests use their own coordinates.
  engine::HostSettings Host() override {
    engine::HostSettings hs = UiFixture::Host();
    hs.screenWidth = 1920;
    hs.screenHeight = 1080;
    return hs;
  }
};

TEST_F(MapCameraTest, BoundsFromTheOrthographicSizeAndDraggingWithClamps) {
  engine::ScopedLogCapture log;
  GameObject* map = GameObject::Create("MapCamera");
  map->AddComponent<engine::Camera>()->orthographic = true;  // size 5
  auto* drag = map->AddComponent<MouseMoveandScale>();
  Frames(1);
  // The visible height is 2 * 5 = 10 and the width is 10 * 1920 / 1080 = 17.78. The limits are
  // 0.94 times these: 16.71 to each side in x and 9.4 in z.
  EXPECT_NEAR(drag->cameraWidth, 17.78f, 0.005f);
  EXPECT_NEAR(drag->leftX, -16.71f, 0.005f);
  EXPECT_NEAR(drag->rightX, 16.71f, 0.005f);
  EXPECT_NEAR(drag->topY, 9.4f, 1e-4f);
  EXPECT_NEAR(drag->bottomY, -9.4f, 1e-4f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "leftX:-16.71111 rightX:16.71111"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "topY:9.4 bottomY:-9.4"));

  // The press fixes the point from which the first movement is measured.
  Press({500, 500});
  Input::SetMousePosition({600, 500});
  Frames(1);
  // The camera moves against the pointer, at 0.05 units per pixel: 100 pixels right gives -5, and
  // 60 pixels up gives -3 in z.
  EXPECT_NEAR(map->transform()->localPosition().x, -5, 1e-4f) << "100 pixels right";
  Input::SetMousePosition({600, 560});
  Frames(1);
  EXPECT_NEAR(map->transform()->localPosition().z, -3, 1e-4f) << "60 pixels up moves towards negative z";
  EXPECT_EQ(map->transform()->localPosition().y, 0);
  // 400 pixels right would take x from -5 to -25, and 260 down would take z from -3 to 10; both
  // lie beyond the limits, so x stops at -16.71 and z at 9.4.
  Input::SetMousePosition({1000, 300});
  Frames(1);
  EXPECT_NEAR(map->transform()->localPosition().x, drag->leftX, 1e-4f) << "clamped at leftX";
  EXPECT_NEAR(map->transform()->localPosition().z, drag->topY, 1e-4f) << "260 down: clamped at topY";
  Release({1000, 300});
  // With the button still held, this move of 1000 pixels to the left would carry the camera far to
  // the right, so an unchanged x shows that the release ended the drag.
  Input::SetMousePosition({0, 0});
  Frames(1);
  EXPECT_NEAR(map->transform()->localPosition().x, drag->leftX, 1e-4f) << "moves only while held";
}

TEST_F(MapCameraTest, WithoutACameraNothingMoves) {
  engine::ScopedLogCapture log;
  GameObject* map = GameObject::Create("NoCamera");
  auto* drag = map->AddComponent<MouseMoveandScale>();
  Frames(1);
  // Without a camera no limits are computed: the fields stay 0 and the line with the bounds is not
  // logged.
  EXPECT_EQ(drag->leftX, 0);
  EXPECT_EQ(log.Count("leftX:"), 0);
  Press({500, 500});
  Input::SetMousePosition({600, 500});
  Frames(1);
  EXPECT_EQ(map->transform()->localPosition(), Vector3::zero());
}

TEST_F(QvInputMgrTest, LookAtCameraShowsItsFrontToTheCamera) {
  // Turning the camera about all three axes, roll included, makes the check of the up vector
  // meaningful.
  camera->transform()->set_rotation(engine::Quaternion::Euler({20, 30, 10}));
  GameObject* sign = GameObject::Create("Sign");
  // The sign stands off the camera's axis, so turning towards the camera's position would give a
  // different direction from the one expected here, the reverse of the camera's forward vector.
  sign->transform()->set_position({3, 1, 2});
  auto* look = sign->AddComponent<LookAtCamera>();
  Frames(1);
  EXPECT_EQ(look->mCamera.get(), camera->transform());
  Vector3 back = camera->transform()->forward() * -1;
  // The dot product of two unit vectors is 1 only when they point the same way.
  EXPECT_NEAR(Vector3::Dot(sign->transform()->forward(), back), 1, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(sign->transform()->up(), camera->transform()->up()), 1, 1e-4f);
}

}  // namespace
}  // namespace uitest
