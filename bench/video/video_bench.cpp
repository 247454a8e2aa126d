// Playing 10 seconds of a 720p clip (30 fps with a PCM tone) through VideoPlayer on the virtual clock,
// every picture converted to RGBA and put on the texture, against libavcodec decoding the same file in
// a plain loop. Two clips: H.264 (what real clips mostly are) and MPEG-4 part 2 (cheap to decode, so
// the conversion weighs most). CPU time of the whole process: the player decodes on its worker thread.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench/support/ratio_reporter.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/video/video_clip_writer.h"
#include "engine/video/video_player.h"

namespace {

// At 30 fps for 10 seconds each clip has 300 pictures. The painter, the play limit and the printed
// summary share these values, so a change here reaches all of them.
constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kSeconds = 10;

// The writer, both benchmarks and the clean-up in main get the path from here, so they agree on
// one file per codec.
std::string ClipPath(bool h264) {
  const char* name = h264 ? "qv_bench_video_720p_h264.mkv" : "qv_bench_video_720p_mpeg4.mkv";
  return (std::filesystem::temp_directory_path() / name).string();
}

// Moving gradients and a sliding block: pictures that change every frame, so the decoder has real work.
void MakeClip(bool h264) {
  engine::VideoClipOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.fps = kFps;
  options.frameCount = kFps * kSeconds;
  options.toneHz = 440;
  options.quality = 4;
  options.h264 = h264;
  // Pixels are row-major with 4 bytes each: x = 0, y = 1 starts at byte 1280 * 4 = 5120.
  options.paint = [](int i, uint8_t* rgba) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = rgba + (static_cast<size_t>(y) * kWidth + x) * 4;
        // A checkerboard of 160 x 120 cells that slides left 8 pixels per picture, so it has moved
        // one full cell after 20 pictures.
        const bool block = ((x + 8 * i) / 160 + y / 120) % 2 == 0;
        // The cast keeps the low 8 bits, so the gradient wraps: x = 250 in picture 2 gives 256,
        // stored as 0.
        p[0] = static_cast<uint8_t>(x + 3 * i);
        p[1] = static_cast<uint8_t>(y + 5 * i);
        p[2] = block ? 220 : static_cast<uint8_t>((x ^ y) + i);
        p[3] = 255;
      }
  };
  std::string error;
  // main calls this outside the benchmarks and does not catch the exception, so a clip that cannot
  // be written ends the program before anything is measured.
  if (!engine::WriteVideoClip(ClipPath(h264), options, error)) throw std::runtime_error(error);
}

// The engine player is set up once, while the game object and its video component are made anew in
// each iteration. Opening the clip is therefore part of the measured time, as it is in DecodeClip.
void PlayClip(benchmark::State& state, bool h264) {
  engine::Player player(std::make_unique<engine::VirtualClock>(1.0 / 60));
  long long shown = 0;
  for (auto _ : state) {
    engine::GameObject* go = engine::GameObject::Create("video");
    auto* video = go->AddComponent<engine::VideoPlayer>();
    video->url = ClipPath(h264);
    video->Play();
    // The limit is 60 * 12 = 720; at 1/60 s per step that is 12 virtual seconds, two more than the
    // clip lasts.
    player.RunUntil([&] { return !video->isPlaying(); }, 60 * (kSeconds + 2));
    // The component belongs to the game object, so its frame number has to be read before the
    // object is destroyed.
    shown = video->frame();
    engine::DestroyImmediate(go);
  }
  state.counters["pictures"] = static_cast<double>(shown);
}

// The baseline opens the file, decodes every stream including the tone, and frees everything again
// in each iteration, without converting any picture.
void DecodeClip(benchmark::State& state, bool h264) {
  const std::string path = ClipPath(h264);
  long long pictures = 0;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0)
      throw std::runtime_error("cannot open the clip");
    // One decoder per stream, at the stream's own index, so that a packet's stream_index picks its
    // decoder directly.
    std::vector<AVCodecContext*> ctx(fmt->nb_streams, nullptr);
    for (unsigned s = 0; s < fmt->nb_streams; ++s) {
      const AVCodecParameters* par = fmt->streams[s]->codecpar;
      const AVCodec* codec = avcodec_find_decoder(par->codec_id);
      ctx[s] = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(ctx[s], par);
      // Must be set before avcodec_open2, which fixes the threading. One thread keeps this a plain
      // sequential decode.
      ctx[s]->thread_count = 1;
      avcodec_open2(ctx[s], codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Reset per iteration, so the counter reports one pass over the clip and not the sum of five.
    pictures = 0;
    auto drain = [&](AVCodecContext* c) {
      // A negative result means the decoder wants more input or, after the flush, has reached its
      // end. Emptying it after each packet leaves it ready to accept the next one.
      while (avcodec_receive_frame(c, frame) >= 0) {
        if (c->codec_type == AVMEDIA_TYPE_VIDEO) ++pictures;
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      AVCodecContext* c = ctx[pkt->stream_index];
      avcodec_send_packet(c, pkt);
      drain(c);
      av_packet_unref(pkt);
    }
    for (AVCodecContext* c : ctx) {
      // A null packet starts the flush. Decoders may hold pictures back for reordering or delay,
      // and without this step the last ones would be missing from the count.
      avcodec_send_packet(c, nullptr);
      drain(c);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    for (AVCodecContext* c : ctx) avcodec_free_context(&c);
    avformat_close_input(&fmt);
  }
  state.counters["pictures"] = static_cast<double>(pictures);
}
void BM_PlayH264(benchmark::State& state) { PlayClip(state, true); }
void BM_DecodeH264(benchmark::State& state) { DecodeClip(state, true); }
void BM_PlayMpeg4(benchmark::State& state) { PlayClip(state, false); }
void BM_DecodeMpeg4(benchmark::State& state) { DecodeClip(state, false); }
// main looks the results up by function name, so renaming one of these four functions also means
// changing the strings passed to Ratio.
BENCHMARK(BM_PlayH264)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_DecodeH264)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_PlayMpeg4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_DecodeMpeg4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Both clips are encoded before the benchmarks start, which keeps the encoding out of the
  // measured time.
  MakeClip(true);
  MakeClip(false);
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (bool h264 : {true, false}) {
    std::filesystem::remove(ClipPath(h264));
    const std::string codec = h264 ? "H264" : "Mpeg4";
    // A ratio of zero prints no summary line for that codec.
    if (double r = reporter.Ratio("BM_Play" + codec, "BM_Decode" + codec))
      std::printf(
          "playing %d s of a %dx%d %s clip onto a texture: %.2fx libavcodec decoding it in a plain loop "
          "(CPU time; goal <= 1.3x)\n",
          kSeconds, kWidth, kHeight, h264 ? "H.264" : "MPEG-4", r);
  }
  return 0;
}
