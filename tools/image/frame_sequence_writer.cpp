/*
 * Builds frame-sequence files. Each frame's RGBA pixels are split into an RGB JPEG and, when alpha
 * is requested, a grey JPEG of the alpha channel. The file then gets a tag, frame count, alpha
 * flag and three values at fixed offsets, followed by a table and the frame data, and only the
 * data is scrambled.
 */
#include "frame_sequence_writer.h"

#include <algorithm>

#include "fixture_writers.h"
#include "image/frame_sequence_format.h"

namespace mireta::image::frameseq {
namespace {

// Writes the low 32 bits little-endian into bytes that already exist; it never grows the vector.
void put_i32(std::vector<std::uint8_t>& out, std::size_t at, std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// rgba must hold 4 bytes per pixel; each pixel's fourth byte becomes one grey sample.
EncodedFrame encode(const FramePixels& frame, bool alpha, int quality) {
  const std::size_t pixels = std::size_t{frame.width} * frame.height;
  std::vector<std::uint8_t> rgb(pixels * 3), grey(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = frame.rgba[4 * i + c];
    grey[i] = frame.rgba[4 * i + 3];
  }
  EncodedFrame out;
  out.colour = fixtures::write_jpeg(frame.width, frame.height, 3, rgb, quality);
  if (alpha) out.alpha = fixtures::write_jpeg(frame.width, frame.height, 1, grey, quality);
  return out;
}

}  // namespace

std::vector<std::uint8_t> write_sequence(const std::vector<EncodedFrame>& frames,
                                         std::int32_t alpha_flag,
                                         const std::array<std::int32_t, 3>& values) {
  const std::size_t n = frames.size();
  // The header and table are sized up front so their slots can be filled while frame data is
  // appended.
  const std::size_t data_offset = kTableOffset + kTableEntryBytes * n;
  std::vector<std::uint8_t> out(data_offset, 0);
  for (std::size_t i = 0; i < kTag.size(); ++i) out[i] = kTag[i];
  put_i32(out, kCountOffset, static_cast<std::int64_t>(n));
  put_i32(out, kAlphaFlagOffset, alpha_flag);
  for (std::size_t i = 0; i < 3; ++i) put_i32(out, kValuesOffset + 4 * i, values[i]);
  for (std::size_t i = 0; i < n; ++i) {
    // The table holds three arrays of n values: offsets, colour sizes, then alpha sizes; with n =
    // 2, frame 0's entries sit 0, 8 and 16 bytes past kTableOffset. Each offset is out.size()
    // before that frame is appended, so it is absolute, and the alpha bytes directly follow the
    // colour bytes.
    put_i32(out, kTableOffset + 4 * i, static_cast<std::int64_t>(out.size()));
    put_i32(out, kTableOffset + 4 * (n + i), static_cast<std::int64_t>(frames[i].colour.size()));
    put_i32(out, kTableOffset + 4 * (2 * n + i), static_cast<std::int64_t>(frames[i].alpha.size()));
    out.insert(out.end(), frames[i].colour.begin(), frames[i].colour.end());
    out.insert(out.end(), frames[i].alpha.begin(), frames[i].alpha.end());
  }
  // Only bytes from data_offset on are scrambled, with data_offset also passed along, so the
  // header and table stay plain.
  scramble(std::span<std::uint8_t>(out).subspan(data_offset), data_offset);
  return out;
}

std::vector<std::uint8_t> write_sequence(const SequenceSpec& spec) {
  std::vector<EncodedFrame> frames;
  for (const FramePixels& f : spec.frames) frames.push_back(encode(f, spec.alpha, spec.quality));
  // The alpha flag is 1 exactly when alpha pictures were written.
  return write_sequence(frames, spec.alpha ? 1 : 0, spec.values);
}

}  // namespace mireta::image::frameseq
