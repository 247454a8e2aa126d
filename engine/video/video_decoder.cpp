/*
 * Decodes a clip on a worker thread and hands pictures and sound to the main thread through one
 * Shared block. Work opens the clip with a Decoding, publishes its info, then runs it to the end,
 * turning packets into queued AVFrames and stereo float samples. The main side asks NextTime,
 * takes a picture with Advance and converts only that one with ConvertHeld, while a SoundStream
 * reads the samples. A full picture queue holds the worker back, and `full` and `done` tell
 * blocked readers to stop waiting.
 */
#include "engine/video/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/assets/audio_resample.h"

namespace engine {

namespace {
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
}  // namespace

// A decoded picture as the decoder gave it (a reference to its buffer, not a copy), with its time.
struct VideoDecoder::Picture {
  double time = 0;
  std::unique_ptr<AVFrame, FrameFree> frame;
};

struct VideoDecoder::Shared {
  explicit Shared(bool w) : waiting(w) {}
  const bool waiting;
  // Atomic because libavformat's interrupt callback and the decode loops read it without taking
  // the mutex.
  std::atomic<bool> stop{false};

  mutable std::mutex m;
  std::condition_variable cv;  // told of every change below
  State state = State::Opening;
  std::string error;
  Info info;
  std::deque<Picture> frames;
  bool full = false;  // the worker waits for room in `frames`
  bool done = false;  // the worker has finished (end of stream, failure or stop)
  std::optional<double> end;
  std::vector<float> sound;  // interleaved stereo at the mix rate; [soundRead, size) unread
  size_t soundRead = 0;

  // The worker has nothing more to give until the main thread takes something.
  bool Idle() const { return full || done; }
};

namespace {

using Shared = VideoDecoder::Shared;
using State = VideoDecoder::State;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Addresses the engine writes as file:// URLs are plain paths to libavformat.
std::string ToAvUrl(const std::string& url) {
  constexpr std::string_view kFile = "file://";
  if (url.starts_with(kFile)) return url.substr(kFile.size());
  return url;
}

// Feeds the mixer from Shared::sound. Holding the shared_ptr keeps the samples alive even if a
// stream outlasts the decoder.
class SoundStream : public AudioStream {
 public:
  explicit SoundStream(std::shared_ptr<Shared> s) : s_(std::move(s)) {}

  int Read(float* out, int frames) override {
    std::unique_lock lock(s_->m);
    const size_t want = static_cast<size_t>(frames) * kMixChannels;
    // Idle() must end the wait too: a worker blocked on a full picture queue is freed by Advance,
    // so waiting for samples alone could hang. The read then comes back short.
    if (s_->waiting) s_->cv.wait(lock, [&] { return s_->sound.size() - s_->soundRead >= want || s_->Idle(); });
    const size_t n = std::min(want, s_->sound.size() - s_->soundRead);
    std::memcpy(out, s_->sound.data() + s_->soundRead, n * sizeof(float));
    s_->soundRead += n;
    // Drops the read part only once it exceeds 65536 floats and half the buffer, so an erase moves
    // fewer samples than were read since the last one: with 70000 of 120000 read, it moves 50000.
    if (s_->soundRead > (1u << 16) && s_->soundRead * 2 > s_->sound.size()) {
      s_->sound.erase(s_->sound.begin(), s_->sound.begin() + static_cast<std::ptrdiff_t>(s_->soundRead));
      s_->soundRead = 0;
    }
    return static_cast<int>(n / kMixChannels);
  }

  bool finished() const override {
    std::lock_guard lock(s_->m);
    return s_->done && s_->soundRead == s_->sound.size();
  }

 private:
  std::shared_ptr<Shared> s_;
};

// The worker's libav state; everything it opened is closed when it goes.
class Decoding {
 public:
  explicit Decoding(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  // The free calls accept null pointers, so this also serves an Open that stopped halfway. s_
  // outlives the body, so the interrupt callback's pointer stays valid meanwhile.
  ~Decoding() {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&fmt_);
  }

  bool Open(const std::string& url, std::string& error) {
    // Allocated by hand so that the interrupt callback is in place before the open, which may
    // itself block; a failed open frees the context and nulls fmt_.
    fmt_ = avformat_alloc_context();
    fmt_->interrupt_callback = {&Interrupted, s_.get()};
    // A stalled server must not hold a waiting frame loop for ever: reads give up after 10 s.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", "10000000", 0);
    int rc = avformat_open_input(&fmt_, ToAvUrl(url).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return Fail(error, "cannot open " + url, rc);
    rc = avformat_find_stream_info(fmt_, nullptr);
    if (rc < 0) return Fail(error, "cannot read the tracks of " + url, rc);
    vindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vindex_ < 0) return Fail(error, "no picture track in " + url, 0);
    if (!OpenCodec(vindex_, video_, error)) return false;
    aindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, vindex_, nullptr, 0);
    // A sound track that cannot be decoded leaves the pictures playing, silent.
    std::string soundError;
    if (aindex_ >= 0 && !OpenCodec(aindex_, audio_, soundError)) aindex_ = -1;
    if (video_->width <= 0 || video_->height <= 0) return Fail(error, "no picture size in " + url, 0);
    AVStream* vs = fmt_->streams[vindex_];
    const AVRational rate = av_guess_frame_rate(fmt_, vs, nullptr);
    frameDuration_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    url_ = url;
    return true;
  }

  VideoDecoder::Info info() const { return {video_->width, video_->height, frameDuration_, aindex_ >= 0}; }

  // Reads to the end of the stream (or a stop); false with `error` when no picture came out.
  bool Run(std::string& error) {
    int rc = 0;
    while (!s_->stop) {
      rc = av_read_frame(fmt_, packet_);
      if (rc < 0) break;
      if (packet_->stream_index == vindex_)
        Decode(video_, packet_);
      else if (packet_->stream_index == aindex_)
        Decode(audio_, packet_);
      av_packet_unref(packet_);
    }
    if (s_->stop) return true;
    // A null packet drains what a decoder still holds back. The resampler is flushed last, since
    // draining the audio decoder can still feed it.
    Decode(video_, nullptr);
    if (audio_) Decode(audio_, nullptr);
    if (swr_) Resample(nullptr, 0);
    // A read error after at least one picture ends the clip like a normal end; only a clip without
    // pictures fails.
    if (pictures_ == 0) {
      error = "no picture could be decoded from " + url_;
      if (rc < 0 && rc != AVERROR_EOF) error += ": " + AvError(rc);
      return false;
    }
    return true;
  }

  double pictureEnd() const { return pictures_ ? lastTime_ + frameDuration_ : 0; }

 private:
  static int Interrupted(void* opaque) { return static_cast<Shared*>(opaque)->stop ? 1 : 0; }

  static bool Fail(std::string& error, const std::string& what, int rc) {
    error = rc < 0 ? what + ": " + AvError(rc) : what;
    return false;
  }

  bool OpenCodec(int index, AVCodecContext*& ctx, std::string& error) {
    const AVCodecParameters* par = fmt_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return Fail(error, std::string("no decoder for ") + avcodec_get_name(par->codec_id), 0);
    ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, par);
    ctx->thread_count = 1;
    ctx->pkt_timebase = fmt_->streams[index]->time_base;
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) return Fail(error, std::string("cannot open the decoder ") + codec->name, rc);
    return true;
  }

  // Damaged packets are skipped: the decoder conceals what it can and the stream goes on.
  void Decode(AVCodecContext* ctx, const AVPacket* packet) {
    // A null packet goes on to the receive loop even so, since its purpose is the drain. Taking
    // every ready frame after each packet leaves the decoder free to accept the next one.
    if (avcodec_send_packet(ctx, packet) < 0 && packet) return;
    while (!s_->stop && avcodec_receive_frame(ctx, frame_) >= 0) {
      if (ctx == video_)
        Picture();
      else
        Resample(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
      av_frame_unref(frame_);
    }
  }

  void Picture() {
    const int w = video_->width, h = video_->height;
    if (frame_->width != w || frame_->height != h) return;  // a size change mid-stream is not shown
    VideoDecoder::Picture out;
    // The clone takes its own reference to the buffer, so Decode can unref frame_ while the
    // picture waits in the queue.
    out.frame.reset(av_frame_clone(frame_));
    if (!out.frame) return;
    out.time = Time();
    lastTime_ = out.time;
    ++pictures_;
    std::unique_lock lock(s_->m);
    // `full` is set and announced before each wait, so a reader blocked on Idle() wakes. A stop
    // ends the wait and still queues this picture, one over the limit.
    while (s_->frames.size() >= VideoDecoder::kQueueFrames && !s_->stop) {
      s_->full = true;
      s_->cv.notify_all();
      s_->cv.wait(lock);
    }
    s_->full = false;
    s_->frames.push_back(std::move(out));
    s_->cv.notify_all();
  }

  // Seconds since the first timestamp: with a time base of 1/1000, an origin of 200 and a pts of
  // 300 give 0.1. A later picture without a timestamp follows the last by one frame duration;
  // times before the origin clamp to 0.
  double Time() {
    const AVStream* vs = fmt_->streams[vindex_];
    const int64_t pts = frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return pictures_ ? lastTime_ + frameDuration_ : 0;
    if (origin_ == AV_NOPTS_VALUE) origin_ = pts;
    return std::max(0.0, static_cast<double>(pts - origin_) * av_q2d(vs->time_base));
  }

  // Appends one decoded frame as interleaved stereo at the mix rate; a null `in` flushes what the
  // resampler still holds. The resampler is built from the first decoded frame's own format, and a
  // failure there gives up the sound, not the pictures.
  void Resample(const uint8_t** in, int count) {
    if (!swr_) {
      if (!in) return;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kMixFrequency, &frame_->ch_layout,
                              static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        swr_free(&swr_);
        aindex_ = -1;
        return;
      }
    }
    // An upper bound that includes samples buffered in swr_: 1024 at 44.1 kHz make about 1115 at
    // 48 kHz. Only the `got` frames really written are appended.
    const int room = swr_get_out_samples(swr_, count);
    if (room <= 0) return;
    std::vector<float> out(static_cast<size_t>(room) * kMixChannels);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int got = swr_convert(swr_, dst, room, in, count);
    if (got <= 0) return;
    std::lock_guard lock(s_->m);
    s_->sound.insert(s_->sound.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got) * kMixChannels);
    soundFrames_ += got;
    s_->cv.notify_all();
  }

 public:
  long long soundFrames() const { return soundFrames_; }

 private:
  std::shared_ptr<Shared> s_;
  std::string url_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int vindex_ = -1, aindex_ = -1;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;
  double frameDuration_ = 0;
  int64_t origin_ = AV_NOPTS_VALUE;
  double lastTime_ = 0;
  long long pictures_ = 0;
  long long soundFrames_ = 0;
};

// The worker's thread body. Opening and reading run without the lock, so the main thread can poll
// the state meanwhile.
void Work(std::shared_ptr<Shared> s, std::string url) {
  Decoding d(s);
  std::string error;
  const bool opened = d.Open(url, error);
  {
    // State and info change under one lock, so whoever sees Ready sees the sizes too. A failed
    // open also sets `done`, which releases readers waiting for pictures or sound.
    std::lock_guard lock(s->m);
    if (opened) {
      s->info = d.info();
      s->state = State::Ready;
    } else {
      s->state = State::Failed;
      s->error = error;
      s->done = true;
    }
    s->cv.notify_all();
  }
  if (!opened) return;
  const bool ok = d.Run(error);
  std::lock_guard lock(s->m);
  if (!ok) {
    s->state = State::Failed;
    s->error = error;
  }
  // The later of both tracks: 10 pictures of 0.1 s end at 1.0 and 57600 sound frames at 48 kHz at
  // 1.2, so the clip ends at 1.2. Set under the same lock as `done`, so a reader that sees this
  // run finished also finds its end.
  s->end = std::max(d.pictureEnd(), static_cast<double>(d.soundFrames()) / kMixFrequency);
  s->done = true;
  s->cv.notify_all();
}

}  // namespace

VideoDecoder::VideoDecoder(std::string url, bool waiting) : shared_(std::make_shared<Shared>(waiting)) {
  // Failures reach the player as its error event; libav's own chatter would only repeat them on stderr.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  worker_ = std::thread(Work, shared_, std::move(url));
}

VideoDecoder::~VideoDecoder() {
  shared_->stop = true;
  {
    // Taking the mutex closes the gap between the worker testing `stop` and going to sleep; a
    // notify in that gap would be lost and join would hang.
    std::lock_guard lock(shared_->m);
    shared_->cv.notify_all();
  }
  worker_.join();
  held_.reset();
  sws_freeContext(sws_);
}

VideoDecoder::State VideoDecoder::state() {
  std::unique_lock lock(shared_->m);
  if (shared_->waiting) shared_->cv.wait(lock, [&] { return shared_->state != State::Opening; });
  return shared_->state;
}

std::string VideoDecoder::error() const {
  std::lock_guard lock(shared_->m);
  return shared_->error;
}

VideoDecoder::Info VideoDecoder::info() const {
  std::lock_guard lock(shared_->m);
  return shared_->info;
}

std::optional<double> VideoDecoder::NextTime() {
  std::unique_lock lock(shared_->m);
  if (shared_->waiting) shared_->cv.wait(lock, [&] { return !shared_->frames.empty() || shared_->done; });
  if (shared_->frames.empty()) return std::nullopt;
  return shared_->frames.front().time;
}

void VideoDecoder::Advance() {
  std::lock_guard lock(shared_->m);
  held_ = std::make_unique<Picture>(std::move(shared_->frames.front()));
  shared_->frames.pop_front();
  // Cleared here, not by the worker when it wakes, so a reader never sees a stale "blocked".
  shared_->full = false;
  shared_->cv.notify_all();
}

double VideoDecoder::heldTime() const { return held_ ? held_->time : 0; }

bool VideoDecoder::ConvertHeld(std::vector<uint8_t>& rgba) {
  if (!held_) return false;
  const AVFrame* f = held_->frame.get();
  const int w = f->width, h = f->height;
  sws_ = sws_getCachedContext(sws_, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_RGBA,
                              SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  // For 64 x 48 the buffer has 12288 bytes: the top row is written at 12032 and each following row
  // 256 bytes lower, so the bottom row lands at 0.
  rgba.resize(static_cast<size_t>(w) * h * 4);
  // The last row first with a negative stride: the texture's bottom-up order without a copy.
  uint8_t* dst[1] = {rgba.data() + static_cast<size_t>(h - 1) * w * 4};
  const int stride[1] = {-w * 4};
  sws_scale(sws_, f->data, f->linesize, 0, h, dst, stride);
  return true;
}

bool VideoDecoder::drained() {
  std::lock_guard lock(shared_->m);
  return shared_->done && shared_->frames.empty();
}

std::optional<double> VideoDecoder::endTime() {
  std::unique_lock lock(shared_->m);
  return shared_->end;
}

// In waiting mode state() blocks until the opening is over. Streams share one read position in
// Shared, so two of them would split the samples between them.
std::shared_ptr<AudioStream> VideoDecoder::sound_stream() {
  if (state() != State::Ready || !info().hasSound) return nullptr;
  return std::make_shared<SoundStream>(shared_);
}

}  // namespace engine
