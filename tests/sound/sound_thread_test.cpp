// The sound thread: waits of the script side are answered by it, closing
// joins it, a wait after it ended returns; and the SDL device (dummy
// driver) pulls mixed sound through the same channels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sound_fixtures.h"
#include "sound_rig.h"

namespace mireta::sound::testing {
namespace {

// Like SoundRig but on a real monotonic clock, with requests answered by the sound thread; the
// file callback serves only tone.wav and refuses every other name.
class ThreadRig {
 public:
  explicit ThreadRig(std::unique_ptr<platform::AudioDevice> device)
      : clock_(platform::make_monotonic_clock()) {
    system_ = std::make_unique<SoundSystem>(
        SoundEnvironment{*clock_, quit_, messages_,
                         [this](std::string_view name, std::vector<std::uint8_t>& bytes) {
                           if (name != "tone.wav") return false;
                           bytes = tone_;
                           return true;
                         }},
        std::move(device));
  }
  SoundSystem& system() { return *system_; }
  SoundRecord& loaded() {
    SoundRecord* r = nullptr;
    {
      auto hold = system_->lock();
      r = &system_->create_channel(system_->root(), false);
      r->format = SoundFormat::kWav;
    }
    const auto index = system_->enqueue(*r, SoundOp::kLoad, 0, "tone.wav");
    EXPECT_TRUE(index && system_->wait_done(*index));
    return *r;
  }
  std::atomic<std::uint8_t>& quit() { return quit_; }

 private:
  // Members are destroyed in reverse order, so system_, declared last, goes before the clock, quit
  // flag, messages and tone bytes it refers to.
  std::unique_ptr<platform::Clock> clock_;
  std::atomic<std::uint8_t> quit_{0};
  platform::RecordingMessageSink sink_;
  Messages messages_{sink_, quit_};
  std::vector<std::uint8_t> tone_ = fixtures::constant_wav(3000, 22050, 2, 5000);
  std::unique_ptr<SoundSystem> system_;
};

TEST(SoundThread, ServesWaitsAndStopsCleanlyWhilePlaying) {
  ThreadRig rig(std::make_unique<platform::ManualAudioDevice>());
  rig.system().start_thread();
  SoundRecord& r = rig.loaded();
  EXPECT_EQ(r.state.load(), ChannelState::kLoaded);
  const auto play = rig.system().enqueue(r, SoundOp::kPlay, 100);
  ASSERT_TRUE(play && rig.system().wait_done(*play));
  const auto pause = rig.system().enqueue(r, SoundOp::kPause, 1);
  ASSERT_TRUE(pause && rig.system().wait_done(*pause));
  // stop must join the thread even with a channel playing and paused, and it leaves the channel's
  // buffer released.
  rig.system().stop();  // joins while a channel is playing
  EXPECT_TRUE(rig.system().finished());
  EXPECT_EQ(r.buffer, nullptr);
}

TEST(SoundThread, WaitReturnsWhenTheThreadFails) {
  ThreadRig rig(std::make_unique<platform::ManualAudioDevice>());
  rig.system().start_thread();
  SoundRecord* missing = nullptr;
  {
    auto hold = rig.system().lock();
    missing = &rig.system().create_channel(rig.system().root(), false);
  }
  // A missing file makes the thread stop with an error: the wait returns false and the quit flag
  // is set to 1, and stop still finishes afterwards.
  const auto index = rig.system().enqueue(*missing, SoundOp::kLoad, 0, "missing.wav");
  ASSERT_TRUE(index);
  EXPECT_FALSE(rig.system().wait_done(*index)) << "the thread stopped on the error";
  EXPECT_EQ(rig.quit().load(), 1);
  rig.system().stop();
  EXPECT_TRUE(rig.system().finished());
}

TEST(SoundThread, SdlDummyDriverPlaysTheMix) {
  // The variable must be set before the device is opened so that SDL picks the dummy driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::AudioOpenResult opened = platform::open_sdl_audio_device();
  if (!opened.device) GTEST_SKIP() << "SDL has no dummy audio driver here";
  ThreadRig rig(std::move(opened.device));
  rig.system().start_thread();
  SoundRecord& r = rig.loaded();
  const auto play = rig.system().enqueue(r, SoundOp::kPlay, 0);
  ASSERT_TRUE(play && rig.system().wait_done(*play));
  // The device's thread moves the play cursor on; wait for it (no timing asserted).
  bool moved = false;
  // Polls at most 500 times at 10 ms, about 5 s, for the device's own thread to move the cursor.
  for (int i = 0; i < 500 && !moved; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // bytes_played is changed by the device's thread, so it is read under the system lock.
    auto hold = rig.system().lock();
    moved = r.bytes_played > 0;
  }
  EXPECT_TRUE(moved);
  rig.system().stop();
}

}  // namespace
}  // namespace mireta::sound::testing
