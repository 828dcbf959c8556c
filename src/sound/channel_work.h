// What a pass of the sound thread does to one channel: load, play, stop,
// fades, position tracking, refills, suspend and resume. Each returns 1 when
// done, 0 to be called again on the next pass (requests), or a negative
// error number for the sound thread's fatal box.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound_record.h"

namespace mireta::sound {

// Error numbers of the channel work (the file formats have their own).
inline constexpr int kNoBufferToPlay = -1;
inline constexpr int kNoCursorBuffer = -310;
inline constexpr int kNoWriteBuffer = -330;
inline constexpr int kNoSuspendBuffer = -410;
inline constexpr int kNoResumeBuffer = -430;
inline constexpr int kFileUnreadable = -1020;
inline constexpr int kOggOpenFailed = -2010;
inline constexpr int kOggSeekFailed = -2020;
inline constexpr int kOggRefillOpenFailed = -3010;
inline constexpr int kOggRefillSeekFailed = -3020;

inline constexpr std::int32_t kCarryBytes = 4096;

struct PassContext {
  Mixer& mixer;
  const std::function<bool(std::string_view, std::vector<std::uint8_t>&)>& read_file;
  std::uint32_t now = 0;
  std::uint32_t since_last_pass = 0;
  bool muted = false;
};

std::int32_t effective_volume(const SoundRecord& r, std::int32_t volume);
// Sets a leaf's buffer to `volume` through the enabled chain; a group re-applies
// every descendant's own volume.
void apply_volume(PassContext& c, SoundRecord& r, std::int32_t volume);
// True when every ancestor is enabled and none is paused.
bool chain_open(const SoundRecord& r);

// Silences the channel and frees its buffer, decode and carry buffers and image.
void release_channel(PassContext& c, SoundRecord& r);
int load_channel(PassContext& c, SoundRecord& r, std::string_view name);
int play_channel(PassContext& c, SoundRecord& r, std::int32_t fade_time);
void stop_channel(PassContext& c, SoundRecord& r, std::int32_t fade_time);
void set_volume(PassContext& c, SoundRecord& r, std::int32_t volume);
void set_pan(PassContext& c, SoundRecord& r, std::int32_t pan);
void set_frequency(PassContext& c, SoundRecord& r, std::int32_t frequency);
int pause_channel(PassContext& c, SoundRecord& r, bool pause);

int advance_fade(PassContext& c, SoundRecord& r);
int track_position(PassContext& c, SoundRecord& r);
int refill_if_due(PassContext& c, SoundRecord& r);
int suspend_channel(PassContext& c, SoundRecord& r);
int resume_channel(PassContext& c, SoundRecord& r);

}  // namespace mireta::sound
