/*
 * Keeps a list of playing voices and turns elapsed time into blocks of samples. At each frame end
 * the mixer compares the clock with the frames produced so far, mixes the difference and writes it
 * to the sink. Clip voices read shared sample data at their own position; stream voices are pulled
 * through a scratch block. Callers hold only voice ids, and an id whose voice has gone is ignored.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/audio_clip.h"
#include "engine/assets/audio_resample.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_types.h"
#include "engine/core/player.h"
#include "engine/core/player_installation.h"
#include "engine/core/time.h"

namespace engine {

namespace {
PlayerInstallation& Installed() {
  static PlayerInstallation i;
  return i;
}
// Rounds to the nearest frame: 1/60 s gives 800.
long long FramesAt(double seconds) { return std::llround(seconds * kMixFrequency); }
}  // namespace

AudioMixer::AudioMixer() : sink_(std::make_unique<NullSink>()) {}

AudioMixer& AudioMixer::Get() {
  static AudioMixer mixer;
  return mixer;
}

void AudioMixer::Install(Player& player) {
  std::shared_ptr<int> token = Installed().Claim(player);
  // Without a token the call ends before Reset, so repeated installs, as on each Play, leave the
  // current voices and the count alone.
  if (!token) return;
  RegisterAudioTypes();
  Get().Reset(Time::unscaledTimeAsDouble());
  player.AddHook(FrameStage::FrameEnd, [token] { Get().FrameEnd(); });
}

void AudioMixer::EnsureInstalled() {
  if (Player* p = Player::Current()) Install(*p);
}

void AudioMixer::SetSink(std::unique_ptr<AudioSink> sink) {
  sink_ = sink ? std::move(sink) : std::make_unique<NullSink>();
}

bool AudioMixer::CloseSink(std::string& error) {
  const bool ok = sink_->Close(error);
  sink_ = std::make_unique<NullSink>();
  return ok;
}

void AudioMixer::Reset(double startTime) {
  voices_.clear();
  // Counting from the start time keeps the first frame end from owing samples for time that passed
  // before the install.
  produced_ = FramesAt(startTime);
}

AudioMixer::VoiceId AudioMixer::Start(std::shared_ptr<AudioClip> clip, float gain, bool loop) {
  if (!clip || clip->loadState() == AudioDataLoadState::Failed) return 0;
  // Runs after the clip check, so a refused clip never costs a playing voice its place.
  MakeRoom();
  if (static_cast<int>(voices_.size()) >= kMaxVoices) return 0;
  Voice v{nextId_++, std::move(clip), nullptr, nullptr, 0, gain, loop};
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

AudioMixer::VoiceId AudioMixer::StartStream(std::shared_ptr<AudioStream> stream, float gain) {
  if (!stream) return 0;
  MakeRoom();
  if (static_cast<int>(voices_.size()) >= kMaxVoices) return 0;
  Voice v{nextId_++, nullptr, std::move(stream), nullptr, 0, gain, false};
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// When full, the oldest one-shot gives way; when every voice loops, nothing does.
void AudioMixer::MakeRoom() {
  if (static_cast<int>(voices_.size()) < kMaxVoices) return;
  // Voices are in start order, so the first one that does not loop is the oldest. Streams are
  // stored with loop false and can be chosen too.
  auto oneShot = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
  if (oneShot != voices_.end()) voices_.erase(oneShot);
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  // The pointer returned points into the vector and holds only until a voice is added or removed.
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const { return const_cast<AudioMixer*>(this)->Find(id); }

void AudioMixer::Stop(VoiceId id) {
  // Ids count up from 1 and are not handed out again, so stopping 0 or an ended voice matches
  // nothing.
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}
bool AudioMixer::IsActive(VoiceId id) const { return id != 0 && Find(id) != nullptr; }
double AudioMixer::Position(VoiceId id) const {
  const Voice* v = Find(id);
  return v ? static_cast<double>(v->pos) / kMixFrequency : 0.0;
}
void AudioMixer::SetGain(VoiceId id, float gain) {
  if (Voice* v = Find(id)) v->gain = gain;
}
void AudioMixer::SetLoop(VoiceId id, bool loop) {
  if (Voice* v = Find(id)) v->loop = loop;
}

void AudioMixer::FrameEnd() {
  const long long target = FramesAt(Time::unscaledTimeAsDouble());
  // Whole seconds at most: a stalled frame is not worth minutes of samples.
  const long long owed = std::min<long long>(target - produced_, kMixFrequency);
  if (owed > 0) Mix(static_cast<int>(owed));
  // Mix has already added what it produced. After a 3 s stall 144000 frames are due but 48000 are
  // mixed; moving the count to the target drops the rest instead of carrying it into later frames.
  // The max keeps the count from running backwards.
  produced_ = std::max(produced_, target);
}

// True while the voice has samples to give; false once it failed or is still loading.
bool AudioMixer::Resolve(Voice& v) {
  if (v.pcm) return true;
  if (v.clip->loadState() != AudioDataLoadState::Loaded) return false;
  v.pcm = v.clip->mixData();
  return v.pcm != nullptr;
}

// Adds the voice into `out`; false when it has ended.
bool AudioMixer::MixStream(Voice& v, float* out, int frames) {
  streamBlock_.assign(static_cast<size_t>(frames) * kMixChannels, 0.0f);
  // The clamp keeps a stream's returned count within the block, whatever it reports.
  const int got = std::clamp(v.stream->Read(streamBlock_.data(), frames), 0, frames);
  const float g = v.gain;
  for (size_t i = 0; i < static_cast<size_t>(got) * kMixChannels; ++i) out[i] += streamBlock_[i] * g;
  v.pos += static_cast<size_t>(got);
  return !v.stream->finished();
}

bool AudioMixer::MixVoice(Voice& v, float* out, int frames) {
  if (v.stream) return MixStream(v, out, frames);
  const AudioDataLoadState state = v.clip->loadState();
  // Checked on every block, before Resolve, because a voice that already holds its samples would
  // otherwise play on after an unload.
  if (state == AudioDataLoadState::Failed || state == AudioDataLoadState::Unloaded) return false;
  if (!Resolve(v)) return true;  // loading: wait, silent
  const size_t length = v.pcm->size() / kMixChannels;
  // An empty clip must end here: with loop set, the walk below would add zero frames each round
  // and never finish.
  if (length == 0) return false;
  const float* src = v.pcm->data();
  const float g = v.gain;
  int done = 0;
  while (done < frames) {
    // Each run stops at the block's end or the clip's, whichever is nearer. A looping clip of 1000
    // frames at position 900 fills an 800-frame block with 100 frames, wraps to 0, then adds 700.
    const size_t run = std::min<size_t>(frames - done, length - v.pos);
    const float* s = src + v.pos * kMixChannels;
    float* o = out + static_cast<size_t>(done) * kMixChannels;
    for (size_t i = 0; i < run * kMixChannels; ++i) o[i] += s[i] * g;
    done += static_cast<int>(run);
    v.pos += run;
    if (v.pos == length) {
      if (!v.loop) return false;
      v.pos = 0;
    }
  }
  return true;
}

void AudioMixer::Mix(int frames) {
  if (frames <= 0) return;
  block_.assign(static_cast<size_t>(frames) * kMixChannels, 0.0f);
  // While paused the zeroed block is still written and counted, so the output keeps pace with the
  // clock though no voice moves.
  if (!AudioListener::pause()) {
    // Ended voices leave after the walk, so the walk never sees the list change.
    std::vector<VoiceId> ended;
    for (auto& v : voices_)
      if (!MixVoice(v, block_.data(), frames)) ended.push_back(v.id);
    for (VoiceId id : ended) Stop(id);
    const float master = AudioListener::volume();
    for (float& s : block_) s = std::clamp(s * master, -1.0f, 1.0f);
  }
  produced_ += frames;
  sink_->Write(block_.data(), frames);
}

}  // namespace engine
