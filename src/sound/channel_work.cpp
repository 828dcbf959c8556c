/*
 * Plays one sound channel through a mixer buffer, driven by a state machine of kIdle, kLoaded,
 * kFading, kPlaying and kStopping. Loading reads the file image, reads its format as Ogg or as WAV
 * (non-PCM WAV data is converted to 16-bit PCM) and creates a ring buffer that holds one second of
 * sound. Each pass, advance_fade moves the volume, track_position adds the play cursor's movement
 * to bytes_played to handle loop and end points, and refill_if_due decodes into whichever half the
 * play cursor has left, carrying any overshoot over to the next refill. Suspending frees the
 * buffer but keeps bytes_played, and resuming rebuilds the buffer and seeks back there. Volumes
 * and pauses pass down the parent chain of records, and group records only forward volume to their
 * children.
 */
#include "sound/channel_work.h"

#include <algorithm>
#include <cstring>

#include "sound/ogg_stream.h"
#include "sound/sound_curves.h"
#include "sound/wav_converter.h"
#include "sound/wav_reader.h"

namespace mireta::sound {
namespace {

// Volumes run from 0 to 256, where 256 is full level, matching the >>8 in effective_volume.
constexpr std::int32_t kMaxVolume = 256;
// Applied while a fade's start time still lies ahead of now.
constexpr std::int32_t kHoldVolume = 2;
// An Ogg read asked for fewer bytes than this is treated as the end of the segment.
constexpr int kOggSmallestRead = 32;
// Refills that produce nothing twice in a row (an end at 0, a loop of no
// length) end the play instead of looping on the spot.
constexpr int kEmptySegmentsToEnd = 2;

// Rounds down to whole frames: 4410 bytes with a block align of 4 gives 4408.
std::int64_t align_down(std::int64_t bytes, std::int64_t align) {
  return align > 0 ? bytes - bytes % align : bytes;
}

// The volume change per millisecond, scaled by 1024. Moving 256 over 500 ms gives 524. A time of 0
// gives a rate so steep that the first fade step already reaches the target.
std::int64_t fade_rate(std::int64_t delta, std::int32_t time) {
  return time != 0 ? delta * 1024 / time : delta * 1024 * 1024;
}

// 0 means "not set" for suspended_at and fade_end_time, so a real time of 0 is stored as 1.
std::uint32_t nonzero_time(std::uint32_t now) {
  return now != 0 ? now : 1;
}

void reset_refill(PassContext& c, SoundRecord& r) {
  r.last_cursor = 0;
  r.carry_length = 0;
  r.fade_start_time = c.now;
  r.fade_end_time = 0;
  r.silence_to_insert = 0;
}

// The buffer holds one second of sound: at 44100 Hz with 16-bit stereo (align 4) that is 176400
// bytes, in two halves of 88200. The decode buffer fits the larger half plus one more segment,
// because a read can pass the end of the half by up to kCarryBytes.
int create_buffer(PassContext& c, SoundRecord& r) {
  const std::int32_t align = r.pcm.block_align();
  if (align <= 0 || r.pcm.rate <= 0) return kBufferCreateFailed;
  r.bytes_per_second = std::int64_t{r.pcm.rate} * align;
  r.buffer_size = static_cast<std::int32_t>(r.bytes_per_second);
  const std::int32_t half = r.buffer_size / 2;
  r.carry_buffer.assign(kCarryBytes, 0);
  r.decode_buffer.assign(static_cast<std::size_t>(r.buffer_size - half + kCarryBytes), 0);
  r.buffer = c.mixer.create(r.pcm, static_cast<std::size_t>(r.buffer_size));
  return r.buffer != nullptr ? 0 : kBufferCreateFailed;
}

// Replaces the image by its data converted to 16-bit PCM; `wav` then
// describes the converted samples.
int convert(SoundRecord& r, WavInfo& wav) {
  // The fixed part of the format chunk. Anything past it is the codec's extra bytes, which are
  // passed to the converter.
  constexpr std::size_t kFormatArea = 18;
  std::span<const std::uint8_t> extra;
  if (wav.format_size > kFormatArea)
    extra =
        std::span(r.image).subspan(wav.format_offset + kFormatArea, wav.format_size - kFormatArea);
  std::vector<std::uint8_t> pcm;
  const int e = convert_to_pcm16(wav.format, extra,
                                 std::span(r.image).subspan(wav.data_offset, wav.data_size), pcm);
  if (e != 0) return e;
  r.image = std::move(pcm);
  r.decoded_kind = DecodedKind::kConvertedWav;
  // The converted data is 16-bit PCM with the same channels and rate, so each frame is channels*2
  // bytes.
  wav.format = {kWavePcm,
                wav.format.channels,
                wav.format.rate,
                0,
                static_cast<std::uint16_t>(wav.format.channels * 2),
                16};
  // The converted samples replace the image, so they start at offset 0.
  wav.data_offset = 0;
  wav.data_size = r.image.size();
  return 0;
}

// Loading steps 1-3: the file image, its format and a new buffer.
int open_file(PassContext& c, SoundRecord& r) {
  // The old decoder is dropped before the image it reads is replaced.
  r.ogg.reset();  // it reads the image about to be replaced
  if (r.keep_alive) {
    r.image = keep_alive_wav();
  } else {
    std::vector<std::uint8_t> bytes;
    if (!c.read_file(r.name, bytes)) return kFileUnreadable;
    r.image = std::move(bytes);
  }
  if (r.format.load() == SoundFormat::kOgg) {
    r.ogg = std::make_unique<OggStream>();
    if (!r.ogg->open(r.image)) return kOggNotVorbis;
    OggInfo info;
    if (const int e = r.ogg->probe(info); e != 0) return e;
    r.pcm = {info.rate, info.channels, 16};
    r.length = info.length_ms;
    r.decoded_kind = DecodedKind::kOgg;
  } else {
    WavInfo wav;
    if (const int e = read_wav(r.image, wav); e != 0) return e;
    r.decoded_kind = DecodedKind::kPcmWav;
    if (wav.format.tag != kWavePcm) {
      if (const int e = convert(r, wav); e != 0) return e;
    }
    if (!playable_pcm(wav.format)) return kBufferCreateFailed;
    r.pcm = {static_cast<std::int32_t>(wav.format.rate), wav.format.channels, wav.format.bits};
    r.pcm_offset = wav.data_offset;
    r.pcm_size = wav.data_size;
    const std::int64_t bps = std::int64_t{r.pcm.rate} * r.pcm.block_align();
    // Length in ms: 176400 bytes at 44100 Hz 16-bit stereo gives 1000.
    r.length = static_cast<std::int64_t>(wav.data_size) * 1000 / bps;
  }
  // The clamp keeps end_position, which defaults to the whole length, within int32.
  r.length = std::min<std::int64_t>(r.length, INT32_MAX);
  r.end_position = static_cast<std::int32_t>(r.length);
  return create_buffer(c, r);
}

// The channel's Ogg decoder, opened over the image when it is not yet;
// nullptr when the image cannot be opened.
OggStream* channel_stream(SoundRecord& r) {
  // The decoder is created and opened when first needed, for example after free_buffers has
  // dropped it.
  if (!r.ogg) r.ogg = std::make_unique<OggStream>();
  if (!r.ogg->is_open() && !r.ogg->open(r.image)) return nullptr;
  return r.ogg.get();
}

// Moves the decoder to `a` ms; a negative position plays silence first.
int seek_to(SoundRecord& r, std::int64_t a) {
  // A target at or past the end is moved to 10 ms before the end (or to 0). A negative target
  // queues silence: -500 ms at 176400 bytes per second queues 88200 bytes. decoded_bytes then
  // starts negative, so end checks count that silence.
  if (a >= r.length) a = std::max<std::int64_t>(r.length - 10, 0);
  const std::int64_t bps = r.bytes_per_second;
  const std::int64_t align = r.pcm.block_align();
  if (a < 0) r.silence_to_insert += align_down(-a * bps / 1000, align);
  r.decoded_bytes = a * bps / 1000;
  const std::int64_t from = std::max<std::int64_t>(a, 0);
  if (r.format.load() != SoundFormat::kOgg) {
    // A WAV position is a byte offset into the data, clamped to the last whole frame.
    const std::int64_t last =
        std::max<std::int64_t>(static_cast<std::int64_t>(r.pcm_size) - align, 0);
    r.decoder_position = std::min(align_down(from * bps / 1000, align), last);
    return 0;
  }
  OggStream* stream = channel_stream(r);
  if (stream == nullptr) return kOggOpenFailed;
  if (!stream->seek_time(static_cast<double>(from) / 1000.0)) return kOggSeekFailed;
  r.decoder_position = stream->sample_position();
  return 0;
}

// Up to `amount` bytes of the current segment at `out`; 0 when it is over.
int read_segment(SoundRecord& r, OggStream* stream, std::uint8_t* out, std::int64_t amount) {
  // A return of 0 means the segment is over. A WAV read stops at pcm_size, and an Ogg read asked
  // for fewer than kOggSmallestRead bytes also returns 0.
  if (amount <= 0) return 0;
  if (stream != nullptr) {
    if (amount < kOggSmallestRead) return 0;
    return stream->read(out, static_cast<int>(amount));
  }
  const std::int64_t left =
      std::max<std::int64_t>(static_cast<std::int64_t>(r.pcm_size) - r.decoder_position, 0);
  const std::int64_t n = std::min(amount, left);
  if (n > 0)
    std::memcpy(out, r.image.data() + r.pcm_offset + static_cast<std::size_t>(r.decoder_position),
                static_cast<std::size_t>(n));
  r.decoder_position += n;
  return static_cast<int>(n);
}

// Fills the half at the refill offset.
int refill(PassContext& c, SoundRecord& r) {
  if (r.buffer == nullptr) return kNoWriteBuffer;
  const std::int32_t first_half = r.buffer_size / 2;
  // An odd buffer_size makes the second half one byte larger than the first.
  const std::int32_t want = r.refill_offset == 0 ? first_half : r.buffer_size - first_half;
  std::uint8_t* buf = r.decode_buffer.data();
  const std::uint8_t silence = r.pcm.bits == 8 ? 0x80 : 0x00;
  // Bytes carried over from the last refill go first, so no decoded data is lost.
  std::int64_t filled = r.carry_length;
  std::memcpy(buf, r.carry_buffer.data(), static_cast<std::size_t>(r.carry_length));
  r.carry_length = 0;
  // The decoder stays where the last refill left it; it is moved only when
  // the channel's position has been changed since.
  OggStream* stream = nullptr;
  if (r.format.load() == SoundFormat::kOgg) {
    stream = channel_stream(r);
    if (stream == nullptr) return kOggRefillOpenFailed;
    if (stream->sample_position() != r.decoder_position && !stream->seek_sample(r.decoder_position))
      return kOggRefillSeekFailed;
  }
  const std::int64_t align = r.pcm.block_align();
  std::int64_t added = 0;
  int empty_segments = 0;
  while (filled < want) {
    if (r.silence_to_insert > 0) {
      const std::int64_t n = std::min(r.silence_to_insert, want - filled);
      std::memset(buf + filled, silence, static_cast<std::size_t>(n));
      filled += n;
      added += n;
      r.silence_to_insert -= n;
      continue;
    }
    // Reads are whole kCarryBytes segments until within one segment of the end byte, then the
    // frame-aligned rest. With an end of 2000 ms at 176400 bytes per second, the end byte is
    // 352800.
    const std::int64_t end_byte = std::int64_t{r.end_position} * r.bytes_per_second / 1000;
    const std::int64_t at = r.decoded_bytes + added;
    const std::int64_t amount = at + kCarryBytes < end_byte
                                    ? kCarryBytes
                                    : align_down(std::max<std::int64_t>(end_byte - at, 0), align);
    const int got = read_segment(r, stream, buf + filled, amount);
    if (got < 0) return got;
    if (got > 0) {
      filled += got;
      added += got;
      empty_segments = 0;
      continue;
    }
    // A last loop, or a second empty segment in a row, fills the rest of the half with silence.
    // Otherwise the count of loops left is lowered, but not below 0, so 0 loops forever. A loop
    // start at or past the end counts as 0.
    if (r.decoder_loops_left == 1 || ++empty_segments >= kEmptySegmentsToEnd) {
      std::memset(buf + filled, silence, static_cast<std::size_t>(want - filled));
      filled = want;
      break;
    }
    r.decoder_loops_left = std::max(r.decoder_loops_left - 1, 0);
    r.current_end = r.end_position;
    r.current_loop_start = r.loop_start >= r.end_position ? 0 : r.loop_start;
    // seek_to sets decoded_bytes to the loop start, so `added` counts only bytes from there.
    added = 0;
    if (const int e = seek_to(r, r.current_loop_start); e != 0) return e;
  }
  r.decoded_bytes += added;
  // Syncing the stored position means the next refill does not need to seek.
  if (stream != nullptr) r.decoder_position = stream->sample_position();
  // Bytes past the half are kept as carry for the next refill.
  if (filled > want) {
    r.carry_length = static_cast<std::int32_t>(filled - want);
    std::memcpy(r.carry_buffer.data(), buf + want, static_cast<std::size_t>(r.carry_length));
  }
  c.mixer.write(*r.buffer, static_cast<std::size_t>(r.refill_offset),
                std::span<const std::uint8_t>(buf, static_cast<std::size_t>(want)));
  return 0;
}

// Seeks to the start position and fills the first half.
int prepare_start(PassContext& c, SoundRecord& r) {
  // A start at or past the end plays from 0. bytes_played begins at decoded_bytes, which is
  // negative when the start is negative.
  const std::int32_t a = r.start_position >= r.end_position ? 0 : r.start_position;
  if (const int e = seek_to(r, a); e != 0) return e;
  r.bytes_played = r.decoded_bytes;
  r.half_in_play = 1;
  r.refill_offset = 0;
  return refill(c, r);
}

int start_play(PassContext& c, SoundRecord& r) {
  if (const int e = prepare_start(c, r); e != 0) return e;
  if (r.buffer == nullptr) return kNoBufferToPlay;
  // The buffer starts silent, and advance_fade raises the volume from 0 to the target.
  c.mixer.set_volume(*r.buffer, kSilenceHundredths);
  c.mixer.set_pan(*r.buffer, pan_hundredths(r.pan));
  c.mixer.play(*r.buffer);
  r.fade_start_volume = 0;
  r.fade_rate = fade_rate(r.target_volume, r.fade_time);
  // Without a fade the sound is heard from this pass's fade step on rather
  // than a pass later, as if its fade had begun a millisecond ago.
  if (r.fade_time == 0) r.fade_start_time = c.now - 1;
  r.state = ChannelState::kFading;
  return 1;
}

void free_buffers(PassContext& c, SoundRecord& r) {
  if (r.buffer != nullptr) {
    // The buffer is silenced before it is released.
    c.mixer.set_volume(*r.buffer, kSilenceHundredths);
    c.mixer.release(r.buffer);
  }
  r.buffer = nullptr;
  r.ogg.reset();
  // Swapping with an empty vector gives the memory back, which clear() alone would not.
  std::vector<std::uint8_t>().swap(r.decode_buffer);
  std::vector<std::uint8_t>().swap(r.carry_buffer);
}

bool playing_state(const SoundRecord& r) {
  const ChannelState s = r.state.load();
  return s == ChannelState::kFading || s == ChannelState::kPlaying || s == ChannelState::kStopping;
}

// Handles the cursor wrapping round the ring: with a 176400-byte buffer, a last cursor of 170000
// and a new one of 6400 give 12800.
std::int64_t cursor_distance(const SoundRecord& r, std::uint32_t cursor) {
  return cursor >= r.last_cursor ? cursor - r.last_cursor
                                 : std::int64_t{cursor} + r.buffer_size - r.last_cursor;
}

}  // namespace

// Multiplies the volume by each parent's volume, shifting by 8 each time; a disabled record gives
// 0 from that point. For example, 200 under a parent at 128 gives 100.
std::int32_t effective_volume(const SoundRecord& r, std::int32_t volume) {
  std::int32_t v = r.enabled.load() == 1 ? volume : 0;
  for (const SoundRecord* p = r.parent; p != nullptr; p = p->parent)
    v = (v * (p->enabled.load() == 1 ? p->volume : 0)) >> 8;
  return v;
}

void apply_volume(PassContext& c, SoundRecord& r, std::int32_t volume) {
  // A group forwards each child's own volume; the `volume` argument is not used for groups.
  if (r.is_group) {
    for (SoundRecord* child : r.children) apply_volume(c, *child, child->volume);
    return;
  }
  if (r.buffer != nullptr)
    c.mixer.set_volume(*r.buffer, volume_hundredths(effective_volume(r, volume)));
}

// Checks the record's own pause, and both enabled and pause for each parent; the record's own
// enabled flag is not checked here.
bool chain_open(const SoundRecord& r) {
  if (r.paused != 0) return false;
  for (const SoundRecord* p = r.parent; p != nullptr; p = p->parent)
    if (p->enabled.load() != 1 || p->paused != 0) return false;
  return true;
}

void release_channel(PassContext& c, SoundRecord& r) {
  free_buffers(c, r);
  std::vector<std::uint8_t>().swap(r.image);
  r.suspended_at = 0;
}

int load_channel(PassContext& c, SoundRecord& r, std::string_view name) {
  // A channel that is not idle is only released and set idle, returning 0; this call does not load
  // `name`.
  if (r.state.load() != ChannelState::kIdle) {
    release_channel(c, r);
    r.state = ChannelState::kIdle;
    return 0;
  }
  r.name = std::string(name);
  r.decoder_loops_left = 0;
  r.half_in_play = 1;
  r.pan = r.frequency = 256;
  r.start_position = r.loop_start = r.end_position = 0;
  r.current_loop_start = r.current_end = 0;
  r.bytes_played = 0;
  if (const int e = open_file(c, r); e != 0) return e;
  r.state = ChannelState::kLoaded;
  return 1;
}

int play_channel(PassContext& c, SoundRecord& r, std::int32_t fade_time) {
  r.fade_time = fade_time;
  switch (r.state.load()) {
    case ChannelState::kIdle:
      if (r.name.empty()) return 1;
      r.half_in_play = 1;
      r.start_position = 0;
      r.bytes_played = 0;
      reset_refill(c, r);
      if (const int e = open_file(c, r); e != 0) return e;
      return start_play(c, r);
    case ChannelState::kLoaded:
      reset_refill(c, r);
      return start_play(c, r);
    // A new fade from the current volume replaces the one in progress, with the rate taken from
    // the change between previous_target and the target.
    case ChannelState::kFading:
      r.fade_start_time = c.now;
      r.fade_start_volume = r.volume;
      r.fade_rate = fade_rate(r.target_volume - r.previous_target, fade_time);
      return 1;
    case ChannelState::kPlaying:
      r.fade_start_time = c.now;
      r.fade_start_volume = r.volume;
      r.fade_rate = fade_rate(r.target_volume - r.volume, fade_time);
      r.state = ChannelState::kFading;
      return 1;
    case ChannelState::kStopping:
      // Playing a stopping channel ends it at once. The swap puts the volume the stop began from
      // back as the target, and the call returns 0.
      std::swap(r.fade_start_volume, r.target_volume);
      release_channel(c, r);
      r.state = ChannelState::kIdle;
      return 0;
  }
  return 1;
}

void stop_channel(PassContext& c, SoundRecord& r, std::int32_t fade_time) {
  const ChannelState s = r.state.load();
  if (s != ChannelState::kFading && s != ChannelState::kPlaying && s != ChannelState::kStopping)
    return;
  // A fade that has not finished takes its rate from previous_target. For example, stopping from
  // 256 over 1000 ms gives a rate of -262.
  const std::int32_t from = s == ChannelState::kFading ? r.previous_target : r.volume;
  r.fade_start_volume = r.volume;
  r.target_volume = 0;
  r.fade_start_time = c.now;
  r.fade_rate = fade_rate(-std::int64_t{from}, fade_time);
  r.state = ChannelState::kStopping;
}

void set_volume(PassContext& c, SoundRecord& r, std::int32_t volume) {
  // Every volume field is set to the clamped value.
  volume = std::clamp(volume, 0, kMaxVolume);
  r.volume = r.fade_start_volume = r.target_volume = r.previous_target = volume;
  apply_volume(c, r, volume);
}

void set_pan(PassContext& c, SoundRecord& r, std::int32_t pan) {
  r.pan = pan;
  if (r.buffer != nullptr) c.mixer.set_pan(*r.buffer, pan_hundredths(pan));
}

void set_frequency(PassContext& c, SoundRecord& r, std::int32_t frequency) {
  r.frequency = frequency;
  if (r.buffer != nullptr) c.mixer.set_frequency(*r.buffer, playing_rate(r.pcm.rate, frequency));
}

int advance_fade(PassContext& c, SoundRecord& r) {
  const ChannelState s = r.state.load();
  if (s != ChannelState::kFading && s != ChannelState::kStopping) return 0;
  // Moving the fade start forward by the pass interval keeps a suspended, paused or muted fade
  // from using up its time.
  if (r.suspended_at != 0 || r.paused != 0 || c.muted) {
    r.fade_start_time += c.since_last_pass;
    return 0;
  }
  const auto e = static_cast<std::int32_t>(c.now - r.fade_start_time);
  if (s == ChannelState::kFading && e < 0) {
    apply_volume(c, r, kHoldVolume);
    return 0;
  }
  // With a rate of 524 from 0, after 250 ms the volume is 127. Passing the target clamps to it and
  // records fade_end_time.
  std::int64_t v = std::int64_t{e} * r.fade_rate / 1024 + r.fade_start_volume;
  const bool reached = r.fade_rate < 0 ? v <= r.target_volume : v >= r.target_volume;
  if (reached) {
    v = r.target_volume;
    r.fade_end_time = nonzero_time(c.now);
  }
  const auto volume = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kMaxVolume));
  apply_volume(c, r, volume);
  r.volume = volume;
  if (!reached) return 0;
  if (s == ChannelState::kFading) {
    r.state = ChannelState::kPlaying;
  } else {
    // A finished stop returns the volume fields to full and frees the channel.
    r.volume = r.target_volume = r.previous_target = kMaxVolume;
    r.fade_start_volume = 0;
    r.state = ChannelState::kIdle;
    release_channel(c, r);
  }
  return 0;
}

int track_position(PassContext& c, SoundRecord& r) {
  if (!playing_state(r) || r.suspended_at != 0 || r.paused != 0 || c.muted) return 0;
  if (r.buffer == nullptr) return kNoCursorBuffer;
  std::uint32_t play = 0, write = 0;
  c.mixer.cursors(*r.buffer, play, write);
  r.bytes_played += cursor_distance(r, play);
  r.last_cursor = play;
  // A nonzero current_end means refill has wrapped into a loop, so its end and loop start apply.
  // Otherwise the configured end and loop start apply.
  const bool looped = r.current_end != 0;
  const std::int64_t limit = looped ? r.current_end : r.end_position;
  const std::int64_t target = looped ? r.current_loop_start : r.loop_start;
  if (r.bytes_per_second <= 0 || r.bytes_played * 1000 / r.bytes_per_second < limit) return 0;
  r.current_end = r.current_loop_start = 0;
  // When plays_done+1 equals play_limit the play ends. A play_limit of 0 never equals it, so such
  // a channel loops on.
  if (r.plays_done + 1 == r.play_limit) {
    r.play_limit = r.plays_done = 0;
    r.bytes_played = 0;
    release_channel(c, r);
    r.state = ChannelState::kIdle;
    return 0;
  }
  ++r.plays_done;
  // Restarts the count at the loop start: 1500 ms at 176400 bytes per second is 264600 bytes.
  r.bytes_played = target * r.bytes_per_second / 1000;
  return 0;
}

int refill_if_due(PassContext& c, SoundRecord& r) {
  if (!playing_state(r) || r.suspended_at != 0 || r.paused != 0 || c.muted) return 0;
  if (r.buffer == nullptr) return kNoWriteBuffer;
  // The half to refill is chosen by the play cursor: the bytes between it
  // and the write cursor are still to be played, so a half is refilled only
  // once the play cursor has left it.
  std::uint32_t play = 0, write = 0;
  c.mixer.cursors(*r.buffer, play, write);
  const auto half = static_cast<std::uint32_t>(r.buffer_size / 2);
  // half_in_play is the half filled last. With halves of 88200, a cursor at 90000 after half 2 was
  // filled refills offset 0.
  if (r.half_in_play == 1 && play < half) {
    r.refill_offset = static_cast<std::int32_t>(half);
    r.half_in_play = 2;
    return refill(c, r);
  }
  if (r.half_in_play == 2 && play >= half) {
    r.refill_offset = 0;
    r.half_in_play = 1;
    return refill(c, r);
  }
  return 0;
}

int suspend_channel(PassContext& c, SoundRecord& r) {
  if (!playing_state(r) || r.suspended_at != 0) return 0;
  if (r.buffer == nullptr) return kNoSuspendBuffer;
  std::uint32_t play = 0, write = 0;
  c.mixer.cursors(*r.buffer, play, write);
  // bytes_played is brought up to date before the buffer goes, because resume seeks from it.
  r.bytes_played += cursor_distance(r, play);
  c.mixer.stop(*r.buffer);
  free_buffers(c, r);
  r.suspended_at = nonzero_time(c.now);
  return 0;
}

// A channel stays suspended while sounds are muted for an inactive window.
int resume_channel(PassContext& c, SoundRecord& r) {
  if (!playing_state(r) || r.suspended_at == 0 || !chain_open(r) || c.muted) return 0;
  // The ms position to restart from: 352800 bytes at 176400 bytes per second gives 2000.
  r.start_position = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      r.bytes_played * 1000 / std::max<std::int64_t>(r.bytes_per_second, 1), INT32_MIN, INT32_MAX));
  r.bytes_played = 0;
  r.last_cursor = 0;
  r.carry_length = 0;
  r.silence_to_insert = 0;
  r.half_in_play = 1;
  if (const int e = create_buffer(c, r); e != 0) return e;
  if (const int e = prepare_start(c, r); e != 0) return e;
  if (r.buffer == nullptr) return kNoResumeBuffer;
  apply_volume(c, r, r.target_volume);
  c.mixer.set_pan(*r.buffer, pan_hundredths(r.pan));
  c.mixer.set_frequency(*r.buffer, playing_rate(r.pcm.rate, r.frequency));
  c.mixer.play(*r.buffer);
  r.suspended_at = 0;
  return 0;
}

namespace {

int pause_tree(PassContext& c, SoundRecord& r, bool pause) {
  const int e = pause ? suspend_channel(c, r) : resume_channel(c, r);
  if (e < 0) return e;
  // The first error stops the walk, and that error is returned.
  for (SoundRecord* child : r.children)
    if (const int ce = pause_tree(c, *child, pause); ce < 0) return ce;
  return 0;
}

}  // namespace

int pause_channel(PassContext& c, SoundRecord& r, bool pause) {
  // Only this record's paused flag is set; chain_open makes its children see it through the parent
  // chain.
  r.paused = pause ? 1 : 0;
  const int e = pause_tree(c, r, pause);
  return e < 0 ? e : 1;
}

}  // namespace mireta::sound
