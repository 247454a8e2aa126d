/*
 * Encodes a generated clip, with an optional sine tone, through FFmpeg into a temporary file that
 * is renamed over the target once complete. Muxer.Open sets up the container, the encoders and the
 * header; Write then paints each picture as RGBA, converts it to YUV, encodes it and adds the
 * sound belonging to it, and finally drains the encoders and writes the trailer. Both tracks pass
 * through Send, which shares one packet between them. Errors travel as a false return plus a
 * message, to which WriteVideoClip adds the path.
 */
#include "engine/video/video_clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

namespace engine {
namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

struct CodecFree {
  // FFmpeg nulls the pointer it is given; here that is only the parameter's copy.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// One output file in the making; the destructor closes whatever was opened.
class Muxer {
 public:
  // Also runs after an Open that failed halfway, so each part may be missing. The output must be
  // closed first, because its handle lives inside the context freed next.
  ~Muxer() {
    if (fmt_ && fmt_->pb) avio_closep(&fmt_->pb);
    avformat_free_context(fmt_);
  }

  bool Open(const std::string& tmp, const std::string& shownName, const VideoClipOptions& options, std::string& error) {
    // The container is chosen by the final name's extension; the temporary name ends in ".tmp" and
    // would not tell.
    int rc = avformat_alloc_output_context2(&fmt_, nullptr, nullptr, shownName.c_str());
    if (rc < 0 || !fmt_) return Fail(error, "no container for " + shownName, rc);
    fmt_->flags |= AVFMT_FLAG_BITEXACT;
    // The streams must exist before the header is written, as the header describes them.
    if (!OpenVideo(options, error)) return false;
    if (options.toneHz > 0 && !OpenAudio(options, error)) return false;
    rc = avio_open(&fmt_->pb, tmp.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return Fail(error, "cannot write " + tmp, rc);
    rc = avformat_write_header(fmt_, nullptr);
    if (rc < 0) return Fail(error, "cannot write the header", rc);
    return true;
  }

  bool Write(const VideoClipOptions& options, std::string& error) {
    const int frames = options.paint ? options.frameCount : static_cast<int>(options.colors.size());
    std::vector<uint8_t> rgba(static_cast<size_t>(options.width) * options.height * 4);
    // Computed from the whole length, so rounding doesn't add up: 30 frames at 25 fps and 48000 Hz
    // give 57600 samples.
    const long long audioTotal = std::llround(static_cast<double>(frames) / options.fps * options.audioRate);
    long long audioDone = 0;
    for (int i = 0; i < frames; ++i) {
      Paint(options, i, rgba);
      if (!EncodeVideo(rgba.data(), i, options, error)) return false;
      // Sound up to the end of this picture, so the two tracks interleave closely.
      const long long until = std::llround(static_cast<double>(i + 1) / options.fps * options.audioRate);
      // EncodeAudio advances audioDone by reference. At 25 fps and 48000 Hz a picture covers 1920
      // samples, sent as blocks of 1024 and 896.
      while (audio_ && audioDone < std::min(until, audioTotal))
        if (!EncodeAudio(audioDone, std::min(until, audioTotal), options, error)) return false;
    }
    // Encoders may hold back packets, which must be in the file before the trailer closes it.
    if (!Flush(video_.get(), vstream_, error)) return false;
    if (audio_ && !Flush(audio_.get(), astream_, error)) return false;
    const int rc = av_write_trailer(fmt_);
    if (rc < 0) return Fail(error, "cannot finish the file", rc);
    return true;
  }

 private:
  static bool Fail(std::string& error, const std::string& what, int rc) {
    // An rc of 0 marks a failure without a library code, so only the text is reported.
    error = rc < 0 ? what + ": " + AvError(rc) : what;
    return false;
  }

  bool OpenVideo(const VideoClipOptions& options, std::string& error) {
    const AVCodec* codec =
        options.h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return Fail(error, options.h264 ? "no H.264 encoder" : "no MPEG-4 encoder", 0);
    video_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = video_.get();
    c->width = options.width;
    c->height = options.height;
    // One tick is one picture, which lets EncodeVideo use the picture index as its timestamp.
    c->time_base = AVRational{1, options.fps};
    c->framerate = AVRational{options.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most one second between key frames.
    c->gop_size = options.fps;
    // Without B-frames, packets leave the encoder in display order.
    c->max_b_frames = 0;
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (options.h264) {
      av_opt_set(c->priv_data, "preset", "veryfast", 0);
      av_opt_set(c->priv_data, "crf", "23", 0);
    } else {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // The quantiser is fixed and expressed in lambda units, so a larger quality number means
      // coarser pictures.
      c->global_quality = FF_QP2LAMBDA * options.quality;
    }
    // Must be set before the encoder opens: such containers keep the codec headers in the file
    // header, not in the packets.
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) return Fail(error, std::string("cannot open the encoder ") + codec->name, rc);
    vstream_ = avformat_new_stream(fmt_, nullptr);
    // Only a request; writing the header may replace it, which is why Send rescales timestamps.
    vstream_->time_base = c->time_base;
    vstream_->avg_frame_rate = c->framerate;
    // Copied after opening, since opening fills in the codec headers.
    avcodec_parameters_from_context(vstream_->codecpar, c);
    frame_.reset(av_frame_alloc());
    frame_->format = c->pix_fmt;
    frame_->width = c->width;
    frame_->height = c->height;
    rc = av_frame_get_buffer(frame_.get(), 0);
    if (rc < 0) return Fail(error, "no picture buffer", rc);
    // Source and target sizes match, so only the colour format changes.
    sws_.reset(sws_getContext(options.width, options.height, AV_PIX_FMT_RGBA, options.width, options.height, AV_PIX_FMT_YUV420P,
                              SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!sws_) return Fail(error, "no colour converter", 0);
    packet_.reset(av_packet_alloc());
    return true;
  }

  bool OpenAudio(const VideoClipOptions& options, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!codec) return Fail(error, "no PCM encoder", 0);
    audio_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio_.get();
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = options.audioRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->time_base = AVRational{1, options.audioRate};
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) return Fail(error, "cannot open the PCM encoder", rc);
    astream_ = avformat_new_stream(fmt_, nullptr);
    astream_->time_base = c->time_base;
    avcodec_parameters_from_context(astream_->codecpar, c);
    // Allocated without a buffer, because EncodeAudio sizes one for each block.
    aframe_.reset(av_frame_alloc());
    return true;
  }

  static void Paint(const VideoClipOptions& options, int i, std::vector<uint8_t>& rgba) {
    if (options.paint) {
      // The callback fills width * height * 4 bytes, rows packed without padding. The buffer is
      // reused, so pixels it skips keep the previous picture.
      options.paint(i, rgba.data());
      return;
    }
    const Color32 c = options.colors[i];
    for (size_t p = 0; p < rgba.size(); p += 4) {
      rgba[p] = c.r;
      rgba[p + 1] = c.g;
      rgba[p + 2] = c.b;
      rgba[p + 3] = 255;
    }
  }

  bool EncodeVideo(const uint8_t* rgba, int index, const VideoClipOptions& options, std::string& error) {
    // The encoder may still refer to the last picture; this gives the frame its own buffer in that
    // case, so drawing can't alter queued data.
    int rc = av_frame_make_writable(frame_.get());
    if (rc < 0) return Fail(error, "picture buffer busy", rc);
    const uint8_t* src[1] = {rgba};
    const int stride[1] = {options.width * 4};
    sws_scale(sws_.get(), src, stride, 0, options.height, frame_->data, frame_->linesize);
    frame_->pts = index;
    return Send(video_.get(), vstream_, frame_.get(), error);
  }

  bool EncodeAudio(long long& done, long long until, const VideoClipOptions& options, std::string& error) {
    const int n = static_cast<int>(std::min<long long>(1024, until - done));
    // Drops the previous block and resets the frame's fields, so format, rate and layout are set
    // again below.
    av_frame_unref(aframe_.get());
    aframe_->format = AV_SAMPLE_FMT_S16;
    aframe_->sample_rate = options.audioRate;
    aframe_->nb_samples = n;
    av_channel_layout_default(&aframe_->ch_layout, 2);
    int rc = av_frame_get_buffer(aframe_.get(), 0);
    if (rc < 0) return Fail(error, "no sound buffer", rc);
    auto* s = reinterpret_cast<int16_t*>(aframe_->data[0]);
    for (int k = 0; k < n; ++k) {
      // Time counts from the clip's start, not the block's, so the sine runs on without a click
      // between blocks.
      const double t = static_cast<double>(done + k) / options.audioRate;
      const auto v = static_cast<int16_t>(
          std::lrint(32767.0 * options.toneAmplitude * std::sin(2 * std::numbers::pi * options.toneHz * t)));
      // The format is interleaved stereo, with the same sample for left and right.
      s[2 * k] = v;
      s[2 * k + 1] = v;
    }
    aframe_->pts = done;
    done += n;
    return Send(audio_.get(), astream_, aframe_.get(), error);
  }

  bool Send(AVCodecContext* c, AVStream* st, AVFrame* f, std::string& error) {
    int rc = avcodec_send_frame(c, f);
    if (rc < 0) return Fail(error, "cannot encode", rc);
    // One frame may yield no packet or several. EAGAIN means the encoder wants more input, and EOF
    // that it is drained; both end the loop normally.
    while ((rc = avcodec_receive_packet(c, packet_.get())) >= 0) {
      // Encoder ticks become stream ticks: picture 3 at 25 fps is 1536 in a stream counting
      // 1/12800 seconds.
      av_packet_rescale_ts(packet_.get(), c->time_base, st->time_base);
      packet_->stream_index = st->index;
      // Takes over the packet's data and leaves it blank, ready for the next receive.
      rc = av_interleaved_write_frame(fmt_, packet_.get());
      if (rc < 0) return Fail(error, "cannot write a packet", rc);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return Fail(error, "cannot encode", rc);
    return true;
  }

  // A null frame tells the encoder that input has ended; no further frame can be sent to it
  // afterwards.
  bool Flush(AVCodecContext* c, AVStream* st, std::string& error) { return Send(c, st, nullptr, error); }

  AVFormatContext* fmt_ = nullptr;
  // audio_ stays null for a silent clip, and Write tests it for that.
  std::unique_ptr<AVCodecContext, CodecFree> video_, audio_;
  // Both streams belong to fmt_ and are freed with it.
  AVStream* vstream_ = nullptr;
  AVStream* astream_ = nullptr;
  std::unique_ptr<AVFrame, FrameFree> frame_, aframe_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  std::unique_ptr<SwsContext, SwsFree> sws_;
};

}  // namespace

// Returns false with a message on failure; an existing file at the path is replaced only by a
// finished clip.
bool WriteVideoClip(const std::string& path, const VideoClipOptions& options, std::string& error) {
  const int frames = options.paint ? options.frameCount : static_cast<int>(options.colors.size());
  // Sizes must be even because YUV420P stores colour at half width and height.
  if (frames <= 0 || options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2 || options.fps <= 0) {
    error = "bad clip: " + std::to_string(frames) + " frames of " + std::to_string(options.width) + " x " +
            std::to_string(options.height) + " at " + std::to_string(options.fps) + " fps";
    return false;
  }
  // Beside the target, so the rename stays within one directory.
  const std::string tmp = path + ".tmp";
  bool ok;
  {
    // The inner block destroys the muxer, closing the file before it is renamed or removed;
    // Windows refuses either on a file still open this way.
    Muxer m;
    ok = m.Open(tmp, path, options, error) && m.Write(options, error);
  }
  std::error_code ec;
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    error = path + ": " + error;
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    error = path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine
