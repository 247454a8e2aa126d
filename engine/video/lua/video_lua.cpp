/*
 * Exposes VideoPlayer to Lua as a class on top of Behaviour, registering the video types before
 * the binding is built. Small free functions adapt the getters whose results are converted first;
 * properties listed with a single accessor have no setter.
 */
#include "engine/video/lua/video_lua.h"

#include "engine/assets/texture2d.h"
#include "engine/lua/lua_class.h"
#include "engine/video/video_player.h"
#include "engine/video/video_types.h"

namespace engine {
namespace {

std::shared_ptr<Texture2D> TextureOf(const VideoPlayer& p) { return p.texture(); }
std::string ErrorOf(const VideoPlayer& p) { return p.lastError(); }
// Passed as a double, which holds whole numbers exactly up to 2^53.
double FrameOf(const VideoPlayer& p) { return static_cast<double>(p.frame()); }

}  // namespace

void RegisterVideoBindings(LuaState& lua) {
  RegisterVideoTypes();
  LuaClass<VideoPlayer>(lua, "VideoPlayer")
      .Base<Behaviour>()
      .Property<&VideoPlayer::url, &VideoPlayer::url>("url")
      .Property<&VideoPlayer::playOnAwake, &VideoPlayer::playOnAwake>("playOnAwake")
      .Property<&VideoPlayer::volume, &VideoPlayer::volume>("volume")
      .Property<&VideoPlayer::isPlaying>("isPlaying")
      .Property<&VideoPlayer::time>("time")
      .Property<&FrameOf>("frame")
      .Property<&TextureOf>("texture")
      .Property<&ErrorOf>("lastError")
      .Method<&VideoPlayer::Play>("Play")
      .Method<&VideoPlayer::Stop>("Stop");
}

}  // namespace engine
