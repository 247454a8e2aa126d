// The audio device sink on SDL's dummy audio driver: a frame loop far ahead of the device (the virtual
// clock) must neither block nor queue without bound.
#include "app/sdl_audio_sink.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qvclient {
namespace {

TEST(SdlAudioSink, AheadOfTheDeviceItDropsBlocksAndOfALongBlockKeepsTheNewestPart) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto sink = SdlAudioSink::Open(error);
  ASSERT_TRUE(sink) << error;
  // Ten seconds of 1/60 s blocks, written at once.
  std::vector<float> block(800 * 2, 0.25f);
  for (int i = 0; i < 600; ++i) sink->Write(block.data(), 800);
  EXPECT_GT(sink->framesDropped(), 8 * 48000);
  EXPECT_LT(sink->framesDropped(), 600 * 800);
  ASSERT_TRUE(sink->Close(error)) << error;

  // After a two-second frame the queue is empty again: the block's last quarter second is queued.
  sink = SdlAudioSink::Open(error);
  ASSERT_TRUE(sink) << error;
  std::vector<float> hitch(2 * 48000 * 2, 0.25f);
  sink->Write(hitch.data(), 2 * 48000);
  EXPECT_EQ(sink->framesDropped(), 2 * 48000 - 12000);
  ASSERT_TRUE(sink->Close(error)) << error;
  // Closed: later blocks go nowhere.
  sink->Write(block.data(), 800);
}

TEST(SdlAudioSink, NoDeviceIsAnErrorNotACrash) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_FALSE(SdlAudioSink::Open(error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qvclient
