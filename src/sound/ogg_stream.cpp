/*
 * Lets libvorbisfile decode Ogg Vorbis from an in-memory image by handing it read, seek, close and
 * tell callbacks that share State's position. open installs them and records success, and close
 * clears the library state only if open succeeded. probe checks that the stream is seekable,
 * unchained and has valid info; read returns 16-bit signed little-endian PCM.
 */
#include "sound/ogg_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mireta::sound {

struct OggStream::State {
  OggVorbis_File file{};
  std::span<const std::uint8_t> image;
  std::size_t position = 0;
};

namespace {

std::size_t read_image(void* out, std::size_t size, std::size_t count, void* source) {
  auto* s = static_cast<OggStream::State*>(source);
  if (size == 0 || s->position >= s->image.size()) return 0;
  // Only whole items are copied: item size 4 with 10 bytes left and count 5 gives 2 items.
  const std::size_t items = std::min(count, (s->image.size() - s->position) / size);
  std::memcpy(out, s->image.data() + s->position, items * size);
  s->position += items * size;
  return items;
}

int seek_image(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<OggStream::State*>(source);
  const auto size = static_cast<ogg_int64_t>(s->image.size());
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->position);
  if (whence == SEEK_END) base = size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  // Checks the bounds before adding, so base plus offset cannot overflow.
  if ((offset > 0 && base > size - offset) || base + offset < 0) return -1;
  const ogg_int64_t target = base + offset;
  if (target > size) return -1;
  s->position = static_cast<std::size_t>(target);
  return 0;
}

// The image is not owned, so closing releases nothing.
int close_image(void*) {
  return 0;
}

long tell_image(void* source) {
  return static_cast<long>(static_cast<OggStream::State*>(source)->position);
}

}  // namespace

OggStream::OggStream() : state_(std::make_unique<State>()) {}

OggStream::~OggStream() {
  close();
}

bool OggStream::open(std::span<const std::uint8_t> image) {
  close();
  state_->image = image;
  state_->position = 0;
  const ov_callbacks callbacks{read_image, seek_image, close_image, tell_image};
  // State is the data source every callback receives.
  if (ov_open_callbacks(state_.get(), &state_->file, nullptr, 0, callbacks) != 0) return false;
  open_ = true;
  return true;
}

void OggStream::close() {
  if (open_) ov_clear(&state_->file);
  open_ = false;
}

int OggStream::probe(OggInfo& info) {
  if (ov_seekable(&state_->file) == 0) return kOggNotSeekable;
  if (ov_streams(&state_->file) != 1) return kOggChained;
  const vorbis_info* vi = ov_info(&state_->file, -1);
  if (vi == nullptr || vi->channels < 1 || vi->rate <= 0) return kOggNoInfo;
  info.channels = vi->channels;
  // A rate above the 32-bit range is clamped to it.
  info.rate = static_cast<std::int32_t>(std::min<long>(vi->rate, INT32_MAX));
  const double seconds = ov_time_total(&state_->file, -1);
  info.length_ms = seconds > 0 ? static_cast<std::int64_t>(seconds * 1000.0) : 0;
  return 0;
}

bool OggStream::seek_time(double seconds) {
  return ov_time_seek(&state_->file, seconds) == 0;
}

bool OggStream::seek_sample(std::int64_t sample) {
  return ov_pcm_seek(&state_->file, sample) == 0;
}

std::int64_t OggStream::sample_position() {
  return ov_pcm_tell(&state_->file);
}

int OggStream::read(std::uint8_t* out, int max) {
  int bitstream = 0;
  // 0, 2, 1 ask for little-endian, two-byte, signed samples.
  const long got = ov_read(&state_->file, reinterpret_cast<char*>(out), max, 0, 2, 1, &bitstream);
  if (got == OV_HOLE) return kOggHole;
  if (got == OV_EBADLINK) return kOggBadLink;
  return static_cast<int>(got);
}

}  // namespace mireta::sound
