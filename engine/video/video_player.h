// VideoPlayer: plays a clip (a file path, file:// or http(s):// address) onto a texture, with its sound
// through the mixer.
//
// Play starts a VideoDecoder worker. From then on, at each LateUpdate, the texture shows the last picture
// whose time is at or before the clip time (unscaled seconds since the frame Play was called in), so the
// virtual clock shows the same pictures on every run; an Image on the same object gets the texture as
// its sprite. The sound track, when there is one, plays as a mixer stream voice from the Play frame.
// At the stream's real end (its last picture's end, or its last sample's when later) `endReached` is
// raised, once, and the player stops, keeping the last picture. A clip that cannot be opened or decoded
// raises `errorReceived` with the reason (also logged as an error) and stops; nothing else happens.
// Stop, disabling or destroying the player ends the worker and the sound.
//
// Under the virtual clock the frame loop waits for the worker to deliver what the clip time needs;
// under the system clock it never waits and shows what has arrived. Main thread only (events too).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/behaviour.h"
#include "engine/ui/listener_list.h"

namespace engine {

class Texture2D;
class VideoDecoder;

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  std::string url;
  bool playOnAwake = false;  // plays at Start
  float volume = 1;          // the sound track's gain, read when Play starts it

  ListenerList<> endReached;
  ListenerList<const std::string&> errorReceived;

  // Plays from the start; nothing when it already plays.
  void Play();
  void Stop();
  bool isPlaying() const { return decoder_ != nullptr; }
  // Clip seconds of the picture shown; 0 before the first.
  double time() const { return shownTime_; }
  // Pictures shown since Play (a skipped picture is not counted).
  long long frame() const { return shown_; }
  // The picture shown; none before the first picture of the first Play.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const std::string& lastError() const { return lastError_; }

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void Present(double clipTime);
  void Show(int width, int height);
  void Fail(const std::string& reason);
  void End();

  std::unique_ptr<VideoDecoder> decoder_;
  AudioMixer::VoiceId voice_ = 0;
  double startTime_ = 0;
  double shownTime_ = 0;
  long long shown_ = 0;
  bool soundStarted_ = false;
  std::shared_ptr<Texture2D> texture_;
  std::vector<uint8_t> pixels_;  // trades places with the texture's pixels at each picture shown
  std::string lastError_;
};

}  // namespace engine
