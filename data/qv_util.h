// QvUtil: static client utilities for scripts and native code: channel and sub-channel, update URL,
// process-wide flags, first-start flag, frame rate, screen-shape tests, point conversions, random
// helpers and the private chat store.
//
// Channel data comes from the platform SDK adaptor through QvSdkChannel (the adaptor installs itself;
// without one the desktop defaults apply). Names are the scripts' (GetScreenHight, IsClassExsit).
// Wrong arguments (no generator, min > max, no battle camera) raise std::runtime_error naming the
// operation; the private chat store logs its input/output errors and never raises.
// Main thread only; the cached fields are unguarded.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class Canvas;
class GameObject;
class Grid;
class RectTransform;
class Sprite;
class Texture2D;
class LuaState;
class Transform;
}  // namespace engine

// What QvUtil asks of the platform SDK adaptor, each in its text form.
class QvSdkChannel {
 public:
  virtual ~QvSdkChannel() = default;
  virtual std::string GetChannelName() = 0;
  virtual int GetMetaInt(const std::string& key) = 0;
  virtual std::string GetChannelId() = 0;
  virtual std::string GetUpdateUrl() = 0;
};

class QvUtil {
 public:
  // "0": not yet known.
  static std::string SubChannel;
  // Empty: not yet known.
  static std::string channelName;
  // 1 while the client runs in app-store review mode.
  static int isTiShen;
  // 1 once the platform SDK reported a successful initialisation.
  static int isInitSucc;
  // Made by setSeed.
  static std::shared_ptr<std::mt19937> random;
  static engine::Ref<engine::Camera> battleCamera;
  static engine::Ref<engine::Camera> canvasCamera;
  static engine::Ref<engine::Canvas> curCanvas;

  // The adaptor QvUtil asks for channel data (not owned; none: the adaptor's defaults "none", 0, "0").
  static void SetSdkChannel(QvSdkChannel* sdk);
  static QvSdkChannel* GetSdkChannel();
  // The update server's base URL for test builds, ending with "/" (qvclient's --update-url sets it).
  static void SetDefaultUpdateUrl(std::string url);
  static const std::string& DefaultUpdateUrl();
  // Receivers of SetLiuHaiStat (the black panel's UpdateScreen) and SetBattleCamera (the input
  // manager's world camera); the framework parts that own them install them. None: nothing is passed.
  static std::function<void(bool)> liuHaiReceiver;
  static std::function<void(engine::Camera*)> worldCameraReceiver;
  // Clears the cached fields and flags (tests, a new session).
  static void ResetState();

  // "none" on the desktop platform, else the adaptor's; cached once known.
  static std::string GetChannelName();
  // The adaptor's meta-data "SubChannel" (with the "vun_wexa" / "1000" rule); "0" on the desktop.
  static std::string GetSubChannel();
  // The adaptor's URL off the desktop and outside channel "none"; else DefaultUpdateUrl().
  static std::string GetUpdateUrl();
  static int GetIsTiShen() { return isTiShen; }
  static int GetIsInitSucc() { return isInitSucc; }
  // True unless the framework preference "FirstStart" is "1".
  static bool isFirstStart();
  // 60 when true, 30 when false.
  static void SetFrameRate(bool isHight);
  // Enables the "ShowFPS" component of the scene object "GameManager" (nothing when either is missing).
  static void ShowFPS(bool isShow);

  // The margin of the 1080 x 2160 design resolution on this screen.
  static engine::Vector2 AdpScreen();
  static std::string CurrentDeviceModel();
  // Exact match of the device model against the notched models of the list.
  static bool Flag_ExternScreen();
  static void SetLiuHaiStat(bool isLiuHai);
  // A diagonal of at least 7 inches.
  static bool Flag_PadScreen();
  static int GetScreenWidth();
  static int GetScreenHight();

  static engine::Vector2 Vec3ConvertVec2(engine::Vector3 v) { return {v.x, v.y}; }
  static engine::Vector3 Vec2ConvertVec3(engine::Vector2 v) { return {v.x, v.y, 0}; }
  // Through the UI camera (the camera of the object tagged "GuiCamera"); raises without one.
  static engine::Vector3 WorldToScreenPoint(engine::Vector3 p);
  // Ignored while a battle camera lives.
  static void SetBattleCamera(engine::GameObject* obj);
  // t's world position seen by the battle camera, in the UI surface's local coordinates.
  static engine::Vector2 WorldToUIPoint(const engine::Transform* t);
  // from's world position seen by the UI camera, in at's local coordinates (the surface's when none).
  static engine::Vector2 CalPositionAt(const engine::Transform* from, const engine::RectTransform* at);
  static engine::Vector3 Vector3IntMapPos(const engine::Grid* grid, int hang, int lie);

  // -10000 .. 9999 from the process-wide generator.
  static int Range();
  static void setSeed(int seed);
  static float RangedRandom(float min, float max);
  // [min, max); min when min == max.
  static int RangedRandomInt(int min, int max);

  template <class... A>
  static void BTLog(const A&...) {}
  template <class... A>
  static void BTLogPos(const A&...) {}
  // A registered type of that full name that, when func_name is given, has that method.
  static bool IsClassExsit(std::string_view class_name, std::string_view func_name);

  // The stored conversation, or "" (also on an input/output error, which is logged).
  static std::string ReadPrivateChat(int64_t account, int64_t world, int index);
  // Replaces the conversation; the old one survives a failed write.
  static void SavePrivateChat(int64_t account, int64_t world, int index, std::string_view content);
  // The conversation file's path (the directory is not created).
  static std::string PrivateChatPath(int64_t account, int64_t world, int index);

  // RGBA32 without mip levels.
  static std::shared_ptr<engine::Texture2D> GetTexture2D(int width, int height);
  // Over (0, 0, width, height), pivot at the centre.
  static std::shared_ptr<engine::Sprite> Texture2Sprite(std::shared_ptr<engine::Texture2D> tex, int width, int height);
  template <class T>
  static bool IsObjectNull(const T* obj) {
    return obj == nullptr;
  }
  template <class T>
  static bool IsObjectNull(const engine::Ref<T>& obj) {
    return !obj;
  }
};

// GB2312 (code page 936) text conversion for the private chat store. Characters the code page cannot
// represent become "?", and so do bytes that decode to nothing.
std::string Utf8ToGb2312(std::string_view utf8);
std::string Gb2312ToUtf8(std::string_view gb);
