/*
 * Builds the canvas tree that UI screens sit in and keeps the camera, event system and click
 * effect they share. Init comes first: it settles the camera, prepares the root, then adds the
 * click effect and sub roots, since the later steps read GUICamera and UIRoot. Reset swaps in a
 * fresh root and repeats only the preparation and the sub roots. The accessors test the stored
 * references and return null or zero when one is empty.
 */
#include "ui/ui_manager.h"

#include "data/qv_util.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/format.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/application.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kPadRootWidth = 810;
constexpr float kNarrowRatio = 0.43f;

// A missing template is logged here and gives null, so callers only test the result and stop.
GameObject* CloneBuiltin(const char* name) {
  auto tpl = engine::Resources::Load<GameObject>(name);
  if (!tpl) {
    engine::Log::Error(std::string("UIManager: the built-in template \"") + name + "\" is missing");
    return nullptr;
  }
  return engine::Instantiate(tpl.get());
}

void SetLayerRecursively(GameObject* go, int layer) {
  go->set_layer(layer);
  for (engine::Transform* child : go->transform()->children()) SetLayerRecursively(child->gameObject(), layer);
}

void PlaceAtOrigin(engine::Transform* t) {
  t->set_localPosition(Vector3::zero());
  t->set_localScale(Vector3::one());
}

engine::Camera* CameraOf(const engine::Ref<GameObject>& go) {
  return go ? go->GetComponent<engine::Camera>() : nullptr;
}

}  // namespace

void UIManager::FindOrMakeCamera() {
  GUICamera = GameObject::FindWithTag("GuiCamera");
  if (GUICamera) return;
  GameObject* cam = CloneBuiltin("GuiCamera");
  if (!cam) return;
  cam->set_name("GUICamera");
  PlaceAtOrigin(cam->transform());
  GUICamera = cam;
}

// GUICamera has to be settled before this runs, because the canvas takes its camera from it;
// without one the canvas gets null.
void UIManager::PrepareRoot(GameObject* root) {
  root->set_name("Canvas");
  root->set_layer(engine::LayerMask::NameToLayer("UI"));
  PlaceAtOrigin(root->transform());
  if (auto* canvas = root->GetComponent<engine::Canvas>()) canvas->worldCamera = CameraOf(GUICamera);
}

// A repeated Init keeps the effect it already has. The clone starts inactive, so nothing shows
// until SetClickEffect places it.
void UIManager::AddClickEffect() {
  if (m_clickEff) return;
  GameObject* eff = CloneBuiltin("click_effect");
  if (!eff) return;
  eff->SetActive(false);
  eff->transform()->SetParent(UIRoot->transform(), false);
  eff->transform()->set_localScale({200, 200, 200});
  m_clickEff = eff;
}

void UIManager::Init() {
  FindOrMakeCamera();
  GameObject* root = GameObject::FindWithTag("Canvas");
  if (!root) {
    engine::Log::Error("UIManager.Init: the scene has no object tagged \"Canvas\"; the UI roots are not built");
    return;
  }
  UIRoot = root;
  PrepareRoot(root);
  UICanvas = root->GetComponent<engine::Canvas>();
  AddClickEffect();
  engine::DontDestroyOnLoad(UIRoot.get());
  if (GUICamera) engine::DontDestroyOnLoad(GUICamera.get());
  CreateSubRoots();
  mCamera = CameraOf(GUICamera);
  GameObject* events = GameObject::FindWithTag("EventSystem");
  UIEvent = events ? events->GetComponent<engine::EventSystem>() : nullptr;
  if (!UIEvent) engine::Log::Error("UIManager.Init: the scene has no event system tagged \"EventSystem\"");
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  engine::Log::Info(engine::Format("devWidth:{0}  devHeight:{1} radio:{2}", w, h, w / h));
  ApplyMatchRule(w, h);
}

// The ratio falls as the screen gets taller: 1080 by 2640 gives about 0.41 and weight 0.71, while
// 1080 by 2400 gives 0.45 and weight 1.
void UIManager::ApplyMatchRule(float width, float height) {
  auto* scaler = UIRoot ? UIRoot->GetComponent<engine::CanvasScaler>() : nullptr;
  if (scaler) scaler->matchWidthOrHeight = width / height < kNarrowRatio ? 0.71f : 1.0f;
}

void UIManager::CreateSubRoots() {
  // The root is sized for the screen now, so that the tablet inset below reads the real root width.
  if (auto* canvas = UIRoot->GetComponent<engine::Canvas>()) {
    if (auto* scaler = UIRoot->GetComponent<engine::CanvasScaler>()) scaler->Handle();
    canvas->UpdatePlacement();
  }
  // Inserting at 0 to 2 also pushes the click effect, which Init parented earlier, after the sub
  // roots, so it draws above them.
  UINormalRoot = CreateSubRoot("UINormalRoot", 0);
  UIFixedRoot = CreateSubRoot("UIFixedRoot", 1);
  UIPopupRoot = CreateSubRoot("UIPopupRoot", 2);
}

RectTransform* UIManager::CreateSubRoot(const char* name, int index) {
  GameObject* go = GameObject::Create(name);
  auto* rect = go->AddComponent<RectTransform>();
  // Stretched over the root with no size difference: it covers the root exactly. Stretched anchors
  // plus a copy of the root's size delta would make it twice the root, pushing every edge-anchored
  // screen element off the screen.
  rect->set_anchorMin({0, 0});
  rect->set_anchorMax({1, 1});
  rect->set_sizeDelta({0, 0});
  rect->SetParent(UIRoot->transform(), true);
  // Parenting with true keeps the world pose, which under a scaled root leaves odd local values,
  // so position, scale and rotation are reset only afterwards.
  PlaceAtOrigin(rect);
  rect->set_localRotation(engine::Quaternion::identity());
  SetLayerRecursively(go, UIRoot->layer());
  rect->SetSiblingIndex(index);
  if (QvUtil::Flag_PadScreen()) {
    // Opposite offsets trim both sides equally. With a root width of 1080 the inset is (1080 -
    // 810) * 0.5 = 135: the left edge moves in by 135, the right by the same, and 810 units
    // remain.
    const float w = GetRootWidth();
    rect->set_offsetMin({(w - kPadRootWidth) * 0.5f, 0});
    rect->set_offsetMax({(w - kPadRootWidth) * -0.5f, 0});
  }
  return rect;
}

void UIManager::Reset() {
  if (UIRoot) {
    // The click effect goes with the old root; forget it now, not only when the deferred destroy runs.
    if (m_clickEff && m_clickEff->transform()->IsChildOf(UIRoot->transform())) m_clickEff = nullptr;
    engine::Destroy(UIRoot.get());
    UIRoot = nullptr;
  }
  // If this template is missing, UIRoot stays null, so getRoot returns null and GetRootWidth 0
  // until a later call sets a root.
  GameObject* root = CloneBuiltin("Canvas");
  if (!root) return;
  UIRoot = root;
  PrepareRoot(root);
  CreateSubRoots();
}

void UIManager::SetClickEffect(Vector3 screenPos) {
  GameObject* eff = m_clickEff.get();
  if (!eff || !mCamera) return;
  // Switching the object off and on again is what restarts the effect. The local z is then
  // flattened to 0 to keep it in the root's plane, while curPos keeps the z from before: (40, 25,
  // 7) is stored and (40, 25, 0) applied.
  eff->SetActive(false);
  eff->transform()->set_position(mCamera->ScreenToWorldPoint(screenPos));
  curPos = eff->transform()->localPosition();
  eff->transform()->set_localPosition({curPos.x, curPos.y, 0});
  eff->SetActive(true);
}

void UIManager::PreLoad(engine::LuaFunction func) { StartCoroutine(PreLoadTask(std::move(func))); }

// The handle is taken by value, so the coroutine owns it across the wait. The pool is looked up
// before the wait, so mgrPool is already filled in when the script function runs.
engine::Task UIManager::PreLoadTask(engine::LuaFunction func) {
  mgrPool = AppFacade::Instance().GetManager<ObjectPoolManager>(ManagerName::ObjectPool);
  engine::NextFrame frame;
  co_await frame;
  CallHandle(func);
  if (func) func.Release();
}

float UIManager::GetRootWidth() const {
  auto* rect = UIRoot ? dynamic_cast<RectTransform*>(UIRoot->transform()) : nullptr;
  return rect ? rect->sizeDelta().x : 0.0f;
}

void UIManager::IgnoreEvent(bool b) {
  if (UIEvent) UIEvent->set_enabled(b);
}

void UIManager::BattleStart(bool b) {
  if (chooseTimeReceiver) chooseTimeReceiver(b);
}

engine::Transform* UIManager::getRoot() const { return UIRoot ? UIRoot->transform() : nullptr; }

RectTransform* UIManager::getSubRoot(std::string_view name) const {
  if (name == "UINormalRoot") return UINormalRoot.get();
  if (name == "UIFixedRoot") return UIFixedRoot.get();
  if (name == "UIPopupRoot") return UIPopupRoot.get();
  return nullptr;
}

void UIManager::Clear() {
  BtList.clear();
  ListComplete.clear();
}

engine::Camera* UIManager::towerCamera() const {
  engine::Transform* child = mTower ? mTower->transform()->Find("Camera") : nullptr;
  return child ? child->GetComponent<engine::Camera>() : nullptr;
}

// The reference may already be filled by PreLoadTask. If the lookup finds nothing, the next call
// tries again.
ObjectPoolManager* UIManager::Pool() {
  if (!mgrPool) mgrPool = AppFacade::Instance().GetManager<ObjectPoolManager>(ManagerName::ObjectPool);
  return mgrPool.get();
}
