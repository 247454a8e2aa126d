/*
 * Decodes sound held in memory through libsndfile and keeps the samples for playback. FromEncoded
 * builds a clip from the header alone; its samples arrive later, through LoadAudioData on the
 * worker thread or LoadAudioDataNow on the calling one. Both end in the shared State, whose
 * generation counter tells a current decode from a stale one. mixData hands out the resampled
 * copy, and SetData drops that copy so the next request follows the edited samples.
 */
#include "engine/assets/audio_clip.h"

#include <sndfile.h>

#include <cstring>

#include "engine/assets/audio_resample.h"
#include "engine/assets/background_loader.h"
#include "engine/core/main_thread.h"

namespace engine {

namespace {

// libsndfile virtual IO over a byte buffer.
struct MemFile {
  const Bytes* bytes;
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* u) { return static_cast<sf_count_t>(static_cast<MemFile*>(u)->bytes->size()); }
// Seeking exactly to the end is allowed, as end of file; anything outside returns -1 and leaves
// the position alone. With 100 bytes, SEEK_END and -10 lands on 90.
sf_count_t MemSeek(sf_count_t offset, int whence, void* u) {
  auto* f = static_cast<MemFile*>(u);
  const sf_count_t size = MemLength(u);
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->pos + offset : size + offset;
  if (to < 0 || to > size) return -1;
  return f->pos = to;
}
// Shortens a read that would pass the end: at position 90 of 100, a request for 32 bytes copies
// 10, and the next one returns 0.
sf_count_t MemRead(void* ptr, sf_count_t count, void* u) {
  auto* f = static_cast<MemFile*>(u);
  const sf_count_t left = MemLength(u) - f->pos;
  if (count > left) count = left;
  if (count <= 0) return 0;
  std::memcpy(ptr, f->bytes->data() + f->pos, static_cast<size_t>(count));
  f->pos += count;
  return count;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* u) { return static_cast<MemFile*>(u)->pos; }

SF_VIRTUAL_IO kMemIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

class SoundReader {
 public:
  // libsndfile keeps the address of file_ as its user pointer, so a reader must stay where it was
  // built; hence no copying. The byte buffer is borrowed and must outlive the reader.
  explicit SoundReader(const Bytes& bytes) : file_{&bytes} {
    file_.bytes = &bytes;
    handle_ = sf_open_virtual(&kMemIo, SFM_READ, &info_, &file_);
  }
  ~SoundReader() {
    if (handle_) sf_close(handle_);
  }
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  // Requiring at least one channel also protects ReadAll, which divides by the channel count.
  bool ok() const { return handle_ != nullptr && info_.channels > 0 && info_.samplerate > 0; }
  // libsndfile accepts a null handle here and then reports why the last open failed.
  std::string error() const { return sf_strerror(handle_); }
  const SF_INFO& info() const { return info_; }

  bool ReadAll(std::vector<float>& out) {
    // A corrupt header can claim any length; refuse rather than try to allocate it.
    constexpr sf_count_t kMaxSamples = sf_count_t(1) << 28;
    // Dividing the cap keeps the check itself from overflowing, as frames times channels could.
    // For stereo the limit is 134,217,728 frames, about 46 minutes at 48 kHz.
    if (info_.frames < 0 || info_.frames > kMaxSamples / info_.channels) return false;
    out.assign(static_cast<size_t>(info_.frames) * info_.channels, 0.0f);
    const sf_count_t got = sf_readf_float(handle_, out.data(), info_.frames);
    // A file that ends before its header says counts as a failed decode, not as a shorter clip.
    return got == info_.frames;
  }

 private:
  MemFile file_;
  SF_INFO info_{};
  SNDFILE* handle_ = nullptr;
};

bool Decode(const Bytes& bytes, std::vector<float>& out) {
  SoundReader reader(bytes);
  return reader.ok() && reader.ReadAll(out);
}

}  // namespace

AudioClip::AudioClip(std::string name, std::shared_ptr<const Bytes> encoded, long long samples, int channels,
                     int frequency)
    : Asset(std::move(name)),
      encoded_(std::move(encoded)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      state_(std::make_shared<State>()) {}

// The bytes move into a shared buffer first, because the reader here, the clip and later decode
// jobs all use the same copy.
std::shared_ptr<AudioClip> AudioClip::FromEncoded(std::string name, Bytes encoded, std::string* error) {
  auto bytes = std::make_shared<const Bytes>(std::move(encoded));
  SoundReader reader(*bytes);
  if (!reader.ok()) {
    if (error) *error = "not a readable sound file: " + reader.error();
    return nullptr;
  }
  const SF_INFO& info = reader.info();
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), bytes, info.frames, info.channels, info.samplerate));
}

// Length counts frames, so 48000 frames of stereo allocate 96000 floats. The encoded buffer stays
// empty: the samples exist only in the State and cannot be decoded again after an unload.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples < 0 || channels <= 0 || frequency <= 0) return nullptr;
  auto clip = std::shared_ptr<AudioClip>(
      new AudioClip(std::move(name), std::make_shared<const Bytes>(), lengthSamples, channels, frequency));
  clip->state_->samples.assign(static_cast<size_t>(lengthSamples) * channels, 0.0f);
  clip->state_->load_state = AudioDataLoadState::Loaded;
  return clip;
}

bool AudioClip::LoadAudioData() {
  if (state_->load_state == AudioDataLoadState::Loading || state_->load_state == AudioDataLoadState::Loaded)
    return false;
  state_->load_state = AudioDataLoadState::Loading;
  // The job captures the State and the bytes, not the clip, so the clip may be destroyed
  // meanwhile. The worker only carries the State pointer along; its fields are touched in the
  // posted callback, which is why they need no lock.
  BackgroundLoader::Run([state = state_, bytes = encoded_, gen = state_->generation, ch = channels_, hz = frequency_] {
    auto samples = std::make_shared<std::vector<float>>();
    const bool ok = Decode(*bytes, *samples);
    // Resampled here too, so the main thread never pays for it.
    std::shared_ptr<const std::vector<float>> mix;
    if (ok) mix = std::make_shared<const std::vector<float>>(ToMixFormat(*samples, ch, hz));
    MainThread::Post([state, samples, mix, ok, gen] {
      // If the job started at generation 0 and an unload raised it to 1, the result is dropped
      // here and the newer state stands.
      if (state->generation != gen) return;
      state->samples = ok ? std::move(*samples) : std::vector<float>();
      state->mix = mix;
      state->load_state = ok ? AudioDataLoadState::Loaded : AudioDataLoadState::Failed;
    });
  });
  return true;
}

bool AudioClip::LoadAudioDataNow() {
  if (state_->load_state == AudioDataLoadState::Loaded) return true;
  // Outdates a background decode still running, whose late result would otherwise replace these
  // samples and any SetData edits made since.
  ++state_->generation;
  state_->mix.reset();
  const bool ok = Decode(*encoded_, state_->samples);
  if (!ok) state_->samples.clear();
  state_->load_state = ok ? AudioDataLoadState::Loaded : AudioDataLoadState::Failed;
  return ok;
}

void AudioClip::UnloadAudioData() {
  ++state_->generation;
  state_->mix.reset();
  state_->samples.clear();
  state_->samples.shrink_to_fit();
  state_->load_state = AudioDataLoadState::Unloaded;
}

bool AudioClip::SetData(const std::vector<float>& interleaved, int offsetSamples) {
  if (state_->load_state != AudioDataLoadState::Loaded || offsetSamples < 0) return false;
  // The offset counts frames but the vector counts floats. In a stereo clip of 100 frames, offset
  // 90 starts at float 180 and leaves room for 20 floats.
  const size_t start = static_cast<size_t>(offsetSamples) * channels_;
  if (start + interleaved.size() > state_->samples.size()) return false;
  std::copy(interleaved.begin(), interleaved.end(), state_->samples.begin() + static_cast<long>(start));
  state_->mix.reset();  // voices already playing keep the buffer they hold
  return true;
}

std::shared_ptr<const std::vector<float>> AudioClip::mixData() const {
  if (state_->load_state != AudioDataLoadState::Loaded) return nullptr;
  // Fills the cache for clips whose samples did not come from a background decode, or were changed
  // since; the calling thread then pays for the resampling.
  if (!state_->mix)
    state_->mix = std::make_shared<const std::vector<float>>(ToMixFormat(state_->samples, channels_, frequency_));
  return state_->mix;
}

}  // namespace engine
