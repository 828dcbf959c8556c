/*
 * Sets up the run's sound. start() attaches the sound command services to the interpreter, opens
 * an audio device, builds a SoundSystem over it and gives each top-level node of the sound object
 * tree a payload; every path through start() also creates the movie, with a mixer when there is
 * one and without one otherwise. On the fixed-step clock no sound thread is started, and
 * after_frame() runs one mixing pass per frame and advances the movie. stop(), which the
 * destructor also calls, closes the movie before stopping the system.
 */
#include "engine/sound_output.h"

#include "base/messages.h"
#include "engine/flags.h"
#include "image/object_trees.h"
#include "platform/platform.h"
#include "resource/resources.h"
#include "sound/sound_system.h"
#include "sound/sound_texts.h"
#include "vm/interpreter.h"

namespace mireta {
namespace {

// The sound_mode for which a missing device makes start() return false; mode 1 accepts silence.
constexpr std::uint8_t kSoundRequired = 2;

// Whatever device the platform returns is passed on, and start() treats a null one as no sound.
// Only the no-driver and device-busy failures show a box first; any other failure passes on
// without one.
std::unique_ptr<platform::AudioDevice> open_device(const SoundOutput::Start& s) {
  // The player asked for silence: the channels still run, on a device that
  // only renders when told.
  if (s.choice.off) return std::make_unique<platform::ManualAudioDevice>();
  platform::AudioOpenResult opened = s.platform.open_audio();
  if (opened.failure == platform::AudioOpenFailure::kNoDriver)
    s.messages.message_box(sound::texts::kInitCaption, sound::texts::kNoDriver);
  if (opened.failure == platform::AudioOpenFailure::kDeviceBusy)
    s.messages.message_box(sound::texts::kInitCaption, sound::texts::kDeviceBusy);
  return std::move(opened.device);
}

}  // namespace

SoundOutput::SoundOutput(EngineClock& clock) : clock_(clock), clock_view_(clock) {}

SoundOutput::~SoundOutput() {
  stop();
}

// Services are attached and the sound commands installed before anything can fail, so the commands
// exist even when no device opens. sound_on is cleared first and set only once the channels exist.
bool SoundOutput::start(const Start& s) {
  s.interpreter.services().attach(services_);
  commands::install_sound_commands(s.interpreter);
  services_.resources = &s.resources;
  s.interpreter.facts().sound_on = false;
  // Mode 0: the game wants no sound, so no device is opened and start-up goes on.
  if (s.sound_mode == 0) {
    start_movie(s);
    return true;
  }
  std::unique_ptr<platform::AudioDevice> device = open_device(s);
  if (!device) {
    start_movie(s);
    // Example: in mode 1 the game runs silent and true is returned; in mode 2 the result is false.
    return s.sound_mode != kSoundRequired;
  }
  const resource::Resources& resources = s.resources;
  // Loads a named resource whole into `bytes`. It returns false when the locate result is zero or
  // below, or when the read returns non-zero. It holds the resources by reference, so they must
  // outlive the sound system.
  auto read_file = [&resources](std::string_view name, std::vector<std::uint8_t>& bytes) {
    resource::ResourceHandle handle;
    if (resources.locate_resource(name, handle, true) <= 0) return false;
    if (resources.read_resource(handle, name) != 0) return false;
    bytes = std::move(handle.data);
    return true;
  };
  system_ = std::make_unique<sound::SoundSystem>(
      sound::SoundEnvironment{clock_view_, s.flags.quit, s.messages, read_file}, std::move(device));
  services_.system = system_.get();
  system_->mixer().set_master_volume(s.choice.volume);
  image::ObjectTree& tree = s.trees.sound;
  tree.top.payload = &system_->root();
  // Group nodes get a new channel under the root, created while the system's lock is held; every
  // other node gets a keep-alive.
  for (image::ObjectNode* n = tree.top.first_child; n != nullptr; n = n->next) {
    if (n->is_group != 0) {
      auto hold = system_->lock();
      n->payload = &system_->create_channel(system_->root(), true);
    } else {
      n->payload = &system_->start_keep_alive();
    }
  }
  // On the fixed-step clock no thread runs, and after_frame() drives the passes instead.
  if (!clock_.fixed_step()) system_->start_thread();
  s.interpreter.facts().sound_on = true;
  start_movie(s);
  return true;
}

// The movie plays through the mixer when there is one, else silently; on
// the fixed-step clock it decodes in place, frame by frame.
void SoundOutput::start_movie(const Start& s) {
  sound::Movie::Setup setup;
  setup.mixer = system_ ? &system_->mixer() : nullptr;
  setup.threaded = !clock_.fixed_step();
  setup.backend = s.movie_backend;
  movie_ = std::make_unique<sound::Movie>(setup);
  movie_services_.movie = movie_.get();
  movie_services_.resources = &s.resources;
  movie_services_.now_ms = [this] { return clock_.now_ms(); };
  s.interpreter.services().attach(movie_services_);
  commands::install_movie_commands(s.interpreter);
}

void SoundOutput::after_frame() {
  // Without the sound thread, one mixing pass runs here per frame.
  if (system_ && !system_->threaded()) system_->run_pass();
  if (movie_) movie_->advance(clock_.now_ms());
}

void SoundOutput::follow_window(const sound::WindowActivity& activity) {
  if (system_) system_->set_activity(activity);
}

void SoundOutput::stop() {
  // The movie's sound buffer goes before the mixer's buffers are released.
  if (movie_) movie_->close();
  if (system_) system_->stop();
}

}  // namespace mireta
