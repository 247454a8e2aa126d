/*
 * Answers channel and update-address queries, adapts to the screen, converts world positions to UI
 * positions and draws random numbers, all through static state. Channel answers and cameras are
 * looked up on first need and kept until ResetState. Some calls depend on earlier ones: the SDK
 * channel must be set before the first channel query, SetBattleCamera must succeed before
 * WorldToUIPoint, and setSeed must precede the ranged draws. Missing scene objects or generators
 * throw an error carrying the operation's name, while the optional receivers and the FPS display
 * are skipped silently.
 */
#include "data/qv_util.h"

#include <cmath>
#include <stdexcept>

#include "data/util.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/reflect.h"
#include "engine/lua/lua_state.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

using engine::Vector2;
using engine::Vector3;

std::string QvUtil::SubChannel = "0";
std::string QvUtil::channelName;
int QvUtil::isTiShen = 0;
int QvUtil::isInitSucc = 0;
std::shared_ptr<std::mt19937> QvUtil::random;
engine::Ref<engine::Camera> QvUtil::battleCamera;
engine::Ref<engine::Camera> QvUtil::canvasCamera;
engine::Ref<engine::Canvas> QvUtil::curCanvas;
std::function<void(bool)> QvUtil::liuHaiReceiver;
std::function<void(engine::Camera*)> QvUtil::worldCameraReceiver;

namespace {

// The slot holds a plain pointer and never deletes it, so the registered channel must outlive its
// use here.
QvSdkChannel*& SdkSlot() {
  static QvSdkChannel* sdk = nullptr;
  return sdk;
}

std::string& DefaultUrlSlot() {
  static std::string url = "http://127.0.0.1:8080/";
  return url;
}

bool OnDesktop() { return Util::platform() == "windows"; }

engine::Camera* TaggedCamera(std::string_view tag) {
  engine::GameObject* go = engine::GameObject::FindWithTag(tag);
  return go ? go->GetComponent<engine::Camera>() : nullptr;
}

engine::Camera* RequireUiCamera(const char* op) {
  engine::Camera* cam = TaggedCamera("GuiCamera");
  if (cam == nullptr) throw std::runtime_error(std::string(op) + ": no camera on an object tagged GuiCamera");
  return cam;
}

// Besides returning the rect, this replaces curCanvas, which WorldToUIPoint relies on.
engine::RectTransform* CanvasRect(const char* op) {
  engine::GameObject* go = engine::GameObject::FindWithTag("Canvas");
  engine::Canvas* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr;
  if (canvas == nullptr) throw std::runtime_error(std::string(op) + ": no UI surface on an object tagged Canvas");
  QvUtil::curCanvas = canvas;
  return canvas->rectTransform();
}

// Depth is dropped here: only the x and y of the screen point take part.
Vector2 ToRectLocal(const engine::RectTransform* rect, Vector3 screen, const engine::Camera* cam) {
  Vector2 local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(screen.x, screen.y), cam, local);
  return local;
}

// Seeded once from the random device and kept apart from QvUtil::random, so draws here do not
// shift a sequence started by setSeed.
std::mt19937& GlobalGenerator() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

std::mt19937& RequireRandom(const char* op) {
  if (!QvUtil::random) throw std::runtime_error(std::string(op) + ": no generator, call setSeed first");
  return *QvUtil::random;
}

}  // namespace

void QvUtil::SetSdkChannel(QvSdkChannel* sdk) { SdkSlot() = sdk; }
QvSdkChannel* QvUtil::GetSdkChannel() { return SdkSlot(); }
void QvUtil::SetDefaultUpdateUrl(std::string url) { DefaultUrlSlot() = std::move(url); }
const std::string& QvUtil::DefaultUpdateUrl() { return DefaultUrlSlot(); }

// The SDK channel, default address and both receivers survive a reset; only cached answers,
// cameras, canvas and generator are dropped.
void QvUtil::ResetState() {
  SubChannel = "0";
  channelName.clear();
  isTiShen = 0;
  isInitSucc = 0;
  random.reset();
  battleCamera = nullptr;
  canvasCamera = nullptr;
  curCanvas = nullptr;
}

std::string QvUtil::GetChannelName() {
  // An empty name means not resolved yet. The fallback "none" is cached too, so asking before the
  // SDK channel is set keeps "none" even after it arrives, until the name is cleared.
  if (!channelName.empty()) return channelName;
  Util::Log("QvUtil GetChannelName");
  if (OnDesktop())
    channelName = "none";
  else
    channelName = SdkSlot() ? SdkSlot()->GetChannelName() : "none";
  return channelName;
}

std::string QvUtil::GetSubChannel() {
  // "0" marks an unresolved value, so a meta value of 0 is looked up again on the next call.
  if (SubChannel != "0") return SubChannel;
  if (GetChannelName() != "none" && !OnDesktop() && SdkSlot() != nullptr) {
    SubChannel = std::to_string(SdkSlot()->GetMetaInt("SubChannel"));
    // For this channel 1000 is a placeholder for the SDK's channel id; an empty id puts 1000 back,
    // so the result is not blank.
    if (channelName == "vun_wexa" && SubChannel == "1000") {
      SubChannel = SdkSlot()->GetChannelId();
      Util::Log("SubChannel:" + SubChannel);
      if (SubChannel.empty()) SubChannel = "1000";
    }
  }
  Util::Log("QvUtil GetSubChannel " + SubChannel);
  return SubChannel;
}

std::string QvUtil::GetUpdateUrl() {
  Util::Log("QvUtil GetUpdateUrl");
  if (GetChannelName() != "none" && !OnDesktop() && SdkSlot() != nullptr) return SdkSlot()->GetUpdateUrl();
  return DefaultUpdateUrl();
}

// Any stored value other than "1" counts as a first start, and this query does not write the
// marker itself.
bool QvUtil::isFirstStart() { return Util::GetString("FirstStart") != "1"; }

void QvUtil::SetFrameRate(bool isHight) {
  int fps = isHight ? 60 : 30;
  engine::Application::set_targetFrameRate(fps);
  if (engine::Player* p = engine::Player::Current()) p->SetTargetFrameRate(fps);
}

void QvUtil::ShowFPS(bool isShow) {
  engine::GameObject* host = engine::GameObject::Find("GameManager");
  if (host == nullptr) return;
  // The cast yields null for a missing component as well as for one that is not a Behaviour, so
  // both cases do nothing.
  if (auto* b = dynamic_cast<engine::Behaviour*>(host->GetComponent("ShowFPS"))) b->set_enabled(isShow);
}

Vector2 QvUtil::AdpScreen() {
  float w = static_cast<float>(engine::Screen::width());
  float h = static_cast<float>(engine::Screen::height());
  engine::Log::Info(std::to_string(engine::Screen::width()) + "-" + std::to_string(engine::Screen::height()));
  // The reference layout is 1080 by 2160, a ratio of 0.5. Ratios from 0.5 to 0.6 need no margin.
  float r = w / h;
  // Taller screens are scaled to width 1080 and half the extra height is returned: 1080 by 2400
  // gives (2400 - 2160) / 2 = 120.
  if (r < 0.5f) return {0, (1080.0f / w * h - 2160.0f) * 0.5f};
  // Wider screens are scaled to height 2160 instead: 1536 by 2048 becomes 1620 wide, so the margin
  // is (1620 - 1080) / 2 = 270.
  if (r > 0.6f) return {(2160.0f / h * w - 1080.0f) * 0.5f, 0};
  return {0, 0};
}

std::string QvUtil::CurrentDeviceModel() { return engine::SystemInfo::deviceModel(); }

bool QvUtil::Flag_ExternScreen() {
  static const char* const kModels[] = {"iPhone10,3", "iPhone10,6", "iPhone11", "iPhone12", "iPhone13"};
  const std::string& model = engine::SystemInfo::deviceModel();
  engine::Log::Info(model);
  for (const char* m : kModels)
    if (model == m) return true;
  return false;
}

void QvUtil::SetLiuHaiStat(bool isLiuHai) {
  if (liuHaiReceiver) liuHaiReceiver(isLiuHai);
}

bool QvUtil::Flag_PadScreen() {
  double w = engine::Screen::width(), h = engine::Screen::height();
  // Pixel diagonal over dots per inch gives inches: 1536 by 2048 at 264 dpi is 2560 / 264, about
  // 9.7, which passes the 7 inch limit.
  return std::sqrt(w * w + h * h) / engine::Screen::dpi() >= 7.0;
}

int QvUtil::GetScreenWidth() { return engine::Screen::width(); }
int QvUtil::GetScreenHight() { return engine::Screen::height(); }

Vector3 QvUtil::WorldToScreenPoint(Vector3 p) { return RequireUiCamera("WorldToScreenPoint")->WorldToScreenPoint(p); }

void QvUtil::SetBattleCamera(engine::GameObject* obj) {
  // The first camera found wins; later calls are ignored while it is held. An object without a
  // camera leaves the slot empty, so another call can still fill it.
  if (battleCamera || obj == nullptr) return;
  battleCamera = obj->GetComponent<engine::Camera>();
  if (battleCamera && worldCameraReceiver) worldCameraReceiver(battleCamera.get());
}

Vector2 QvUtil::WorldToUIPoint(const engine::Transform* t) {
  if (!battleCamera) throw std::runtime_error("WorldToUIPoint: no battle camera, call SetBattleCamera first");
  if (t == nullptr) throw std::runtime_error("WorldToUIPoint: no transform");
  // Called for its side effect of filling curCanvas, which is read below.
  if (!curCanvas) CanvasRect("WorldToUIPoint");
  if (!canvasCamera) canvasCamera = RequireUiCamera("WorldToUIPoint");
  // Two cameras are involved: the battle camera projects the world point to the screen, then the
  // UI camera maps that pixel into the canvas rect.
  Vector3 screen = battleCamera->WorldToScreenPoint(t->position());
  return ToRectLocal(curCanvas->rectTransform(), screen, canvasCamera.get());
}

Vector2 QvUtil::CalPositionAt(const engine::Transform* from, const engine::RectTransform* at) {
  if (from == nullptr) throw std::runtime_error("CalPositionAt: no transform");
  engine::Camera* cam = RequireUiCamera("CalPositionAt");
  // Without a target rect the canvas is searched for again on each call, which also refreshes
  // curCanvas. Unlike WorldToUIPoint, one UI camera serves both steps.
  const engine::RectTransform* rect = at ? at : CanvasRect("CalPositionAt");
  return ToRectLocal(rect, cam->WorldToScreenPoint(from->position()), cam);
}

Vector3 QvUtil::Vector3IntMapPos(const engine::Grid* grid, int hang, int lie) {
  if (grid == nullptr) throw std::runtime_error("Vector3IntMapPos: no grid");
  return grid->CellToLocal(Vector3(static_cast<float>(hang), static_cast<float>(lie), 0));
}

int QvUtil::Range() { return std::uniform_int_distribution<int>(-10000, 9999)(GlobalGenerator()); }

// Negative seeds wrap modulo 2^32, so -1 seeds with 4294967295. The old generator is replaced,
// which restarts the sequence.
void QvUtil::setSeed(int seed) { random = std::make_shared<std::mt19937>(static_cast<uint32_t>(seed)); }

float QvUtil::RangedRandom(float min, float max) {
  float u = std::uniform_real_distribution<float>(0.0f, 1.0f)(RequireRandom("RangedRandom"));
  // A draw of 0.25 between 10 and 20 gives 12.5. Reversed bounds are accepted here, unlike in
  // RangedRandomInt.
  return u * (max - min) + min;
}

int QvUtil::RangedRandomInt(int min, int max) {
  std::mt19937& gen = RequireRandom("RangedRandomInt");
  if (min > max)
    throw std::runtime_error("RangedRandomInt: min " + std::to_string(min) + " is greater than max " +
                             std::to_string(max));
  // Equal bounds return without consuming a draw; going on would hand the distribution an upper
  // bound below its lower one.
  if (min == max) return min;
  // The distribution includes both ends, so max - 1 makes max exclusive: 1 and 4 yield 1, 2 or 3.
  // The subtraction cannot overflow because min is below max here.
  return std::uniform_int_distribution<int>(min, max - 1)(gen);
}

// The program's own types are what it exposes: the script host's bound classes and the engine's type
// registry (full names, method tables); a class known to either with the operation in either counts.
bool QvUtil::IsClassExsit(std::string_view class_name, std::string_view func_name) {
  if (class_name.empty()) return false;
  // The script host is asked first; a miss, or no running host, falls through to the type
  // registry.
  if (const engine::LuaState* lua = engine::LuaState::Running(); lua && lua->Exposes(class_name, func_name))
    return true;
  const engine::TypeInfo* t = engine::TypeRegistry::Find(class_name);
  if (t == nullptr || !t->registered()) return false;
  // An empty func_name asks about the class alone.
  return func_name.empty() || t->FindMethod(func_name) != nullptr;
}

std::shared_ptr<engine::Texture2D> QvUtil::GetTexture2D(int width, int height) {
  if (width <= 0 || height <= 0)
    throw std::runtime_error("GetTexture2D: bad size " + std::to_string(width) + " x " + std::to_string(height));
  return std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
}

std::shared_ptr<engine::Sprite> QvUtil::Texture2Sprite(std::shared_ptr<engine::Texture2D> tex, int width, int height) {
  // The rect starts at the origin and takes its size from the caller; it is not compared with the
  // texture's own size here.
  return engine::Sprite::Create(
      std::move(tex), engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), Vector2(0.5f, 0.5f));
}
