// Sound for one run: the output device, the channels and their thread, and
// what the sound commands reach.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/movie_commands.h"
#include "commands/sound_commands.h"
#include "engine/engine_clock.h"
#include "engine/player_options.h"
#include "sound/movie.h"
#include "sound/sound_system.h"

namespace mireta {

class Messages;
namespace platform {
class Platform;
}
struct ProcessFlags;
namespace image {
class ObjectTrees;
}
namespace resource {
class Resources;
}
namespace vm {
class Interpreter;
}

class SoundOutput {
 public:
  struct Start {
    Messages& messages;
    ProcessFlags& flags;
    const resource::Resources& resources;
    image::ObjectTrees& trees;
    vm::Interpreter& interpreter;
    platform::Platform& platform;
    std::uint8_t sound_mode = 0;  // 0 off, 1 when available, 2 required
    SoundChoice choice;           // the player's volume, or no output at all
    int movie_backend = 1;        // the user settings' movie player word
  };

  explicit SoundOutput(EngineClock& clock);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Opens the device and starts the channels. False when the game requires
  // sound and none could be had (after the box saying why).
  bool start(const Start& s);
  // On the fixed-step clock the channels move on once per frame (and once
  // per wait while scripts are paused); the movie's clock moves on.
  void after_frame();
  // The passes from now on hold or release the channels for `activity`.
  void follow_window(const sound::WindowActivity& activity);
  // Ends the sound thread and releases every channel.
  void stop();
  sound::SoundSystem* system() { return system_.get(); }
  // The movie laid over window 0 (null before start()).
  sound::Movie* movie() { return movie_.get(); }

 private:
  void start_movie(const Start& s);

  EngineClock& clock_;
  EngineClockView clock_view_;
  std::unique_ptr<sound::SoundSystem> system_;
  commands::SoundServices services_;
  std::unique_ptr<sound::Movie> movie_;
  commands::MovieServices movie_services_;
};

}  // namespace mireta
