// One channel of the sound tree: what the script set, the fade, the
// streaming state of its buffer, and its place among the other channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/ogg_stream.h"

namespace mireta::sound {

enum class SoundFormat : std::uint8_t { kNone = 0, kOgg = 1, kWav = 2 };
enum class DecodedKind : std::uint8_t { kPcmWav = 0, kOgg = 1, kConvertedWav = 2 };

// 0 idle (no buffer), 1 loaded, 2 playing with a fade running, 3 playing,
// 4 fading out to stop.
enum class ChannelState : std::uint8_t {
  kIdle = 0,
  kLoaded = 1,
  kFading = 2,
  kPlaying = 3,
  kStopping = 4
};

struct SoundRecord {
  // ---- the tree (changed under the sound lock)
  SoundRecord* parent = nullptr;
  std::vector<SoundRecord*> children;
  bool is_group = false;
  bool keep_alive = false;  // plays a built-in half second of silence

  // ---- what scripts set and read
  std::string name;  // the resource as found; empty: nothing loaded
  std::atomic<SoundFormat> format{SoundFormat::kNone};
  std::atomic<std::uint8_t> enabled{1};
  DecodedKind decoded_kind = DecodedKind::kPcmWav;
  std::atomic<ChannelState> state{ChannelState::kIdle};
  std::uint8_t paused = 0;
  std::int32_t play_limit = 0;
  std::int32_t plays_done = 0;
  std::int32_t decoder_loops_left = 0;  // 1: the last play; 0: endless
  std::int64_t bytes_played = 0;
  std::int64_t length = 0;  // ms
  std::int32_t start_position = 0;
  std::int32_t loop_start = 0;
  std::uint32_t suspended_at = 0;  // 0: not suspended
  std::int32_t end_position = 0;
  std::int32_t current_loop_start = 0;
  std::int32_t current_end = 0;
  std::int32_t pan = 256;
  std::int32_t frequency = 256;
  std::int32_t volume = 256;

  // ---- the fade
  std::int32_t fade_start_volume = 0;
  std::int32_t target_volume = 256;
  std::int32_t previous_target = 256;
  std::int32_t fade_time = 0;
  std::int64_t fade_rate = 0;  // volume per ms x 1024
  std::uint32_t fade_start_time = 0;
  std::uint32_t fade_end_time = 0;

  // ---- streaming
  std::vector<std::uint8_t> image;  // the file, or the converted PCM
  // Ogg: the decoder over the image, kept open from refill to refill.
  std::unique_ptr<OggStream> ogg;
  std::vector<std::uint8_t> decode_buffer;
  std::vector<std::uint8_t> carry_buffer;
  std::int32_t refill_offset = 0;
  std::uint32_t last_cursor = 0;
  std::int64_t decoded_bytes = 0;
  std::uint8_t half_in_play = 1;
  std::int64_t decoder_position = 0;  // Ogg: sample; WAV: byte into the PCM data
  std::int32_t carry_length = 0;
  std::int64_t silence_to_insert = 0;
  std::int64_t bytes_per_second = 0;
  std::size_t pcm_offset = 0;  // into the image
  std::size_t pcm_size = 0;
  std::int32_t buffer_size = 0;
  PcmFormat pcm;
  SoftBuffer* buffer = nullptr;
};

}  // namespace mireta::sound
