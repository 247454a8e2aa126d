/*
 * Drives a VideoDecoder from the frame loop and puts its pictures on a texture. Play creates the
 * decoder and notes the start time; LateUpdate then returns early until the clip is open, starts
 * the sound once, shows the newest due picture and checks for failure or the end. Failure, end,
 * disabling and destruction all go through Stop, and a set decoder_ is what counts as playing.
 */
#include "engine/video/video_player.h"

#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/video/video_decoder.h"

namespace engine {

namespace {
// The virtual clock never sleeps, so waiting for the worker is what makes a run repeatable; a real
// clock must not stall the frame loop.
bool WaitForWorker() {
  Player* p = Player::Current();
  return p && !p->clock().IsReal();
}
}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() { Stop(); }

void VideoPlayer::Start() {
  if (playOnAwake) Play();
}

void VideoPlayer::Play() {
  if (decoder_ || !isActiveAndEnabled()) return;
  AudioMixer::EnsureInstalled();
  lastError_.clear();
  startTime_ = Time::unscaledTimeAsDouble();
  shownTime_ = 0;
  shown_ = 0;
  soundStarted_ = false;
  decoder_ = std::make_unique<VideoDecoder>(url, WaitForWorker());
}

// The voice goes first, as it reads the decoder's samples; resetting decoder_ then joins the
// worker.
void VideoPlayer::Stop() {
  if (voice_) AudioMixer::Get().Stop(voice_);
  voice_ = 0;
  decoder_.reset();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::LateUpdate() {
  if (!decoder_) return;
  const VideoDecoder::State state = decoder_->state();
  if (state == VideoDecoder::State::Opening) return;
  if (state == VideoDecoder::State::Failed) {
    Fail(decoder_->error());
    return;
  }
  if (!soundStarted_) {
    soundStarted_ = true;
    if (auto sound = decoder_->sound_stream()) voice_ = AudioMixer::Get().StartStream(std::move(sound), volume);
  }
  const double clipTime = Time::unscaledTimeAsDouble() - startTime_;
  Present(clipTime);
  // A stream that opened but gave no picture fails at its end: that is an error, not an end.
  if (decoder_->state() == VideoDecoder::State::Failed) {
    Fail(decoder_->error());
    return;
  }
  const std::optional<double> end = decoder_->endTime();
  // The last picture is taken when its time comes, before its duration is over, so drained() alone
  // would end the clip early.
  if (decoder_->drained() && end && clipTime >= *end) End();
}

void VideoPlayer::Present(double clipTime) {
  bool advanced = false;
  // Passes over pictures already overtaken: with times 0, 0.1 and 0.2 and a clip time of 0.15,
  // both 0 and 0.1 are taken but only 0.1 is converted.
  for (std::optional<double> next = decoder_->NextTime(); next && *next <= clipTime; next = decoder_->NextTime()) {
    decoder_->Advance();
    advanced = true;
  }
  if (!advanced) return;
  const VideoDecoder::Info info = decoder_->info();
  Show(info.width, info.height);
}

void VideoPlayer::Show(int width, int height) {
  if (!decoder_->ConvertHeld(pixels_)) return;
  if (!texture_ || texture_->width() != width || texture_->height() != height)
    texture_ = std::make_shared<Texture2D>(width, height, TextureFormat::RGBA32, false);
  if (!texture_->SwapRawTextureData(pixels_)) return;
  shownTime_ = decoder_->heldTime();
  ++shown_;
  if (auto* image = gameObject()->GetComponent<Image>()) {
    // A new sprite is needed only when the image does not show this texture yet; otherwise the
    // same sprite serves for the new pixels.
    if (!image->sprite() || image->sprite()->texture() != texture_)
      image->set_sprite(Sprite::Create(texture_, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                                       Vector2(0.5f, 0.5f)));
    image->SetVerticesDirty();
  }
}

void VideoPlayer::Fail(const std::string& reason) {
  Stop();
  lastError_ = reason.empty() ? "the clip cannot be played" : reason;
  Log::Error("VideoPlayer: " + lastError_);
  errorReceived.Invoke(lastError_);
}

// Stop runs before the event, so a listener finds the player idle and may call Play again.
void VideoPlayer::End() {
  Stop();
  endReached.Invoke();
}

}  // namespace engine
