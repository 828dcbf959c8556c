/*
 * Pure functions of movie playback: a five-byte container probe, the movie rectangle mapped from
 * game to view pixels, the due frame on the clock, and the movie volume curve.
 */
#include "sound/movie_rules.h"

#include <algorithm>
#include <cmath>

#include "sound/sound_curves.h"

namespace mireta::sound {

std::int64_t probe_movie_head(std::span<const std::uint8_t> head) {
  if (head.size() < kProbeBytes) return kProbeOther;
  // 00 00 01 BA is the MPEG pack start code.
  if (head[0] != 0x00 || head[1] != 0x00 || head[2] != 0x01 || head[3] != 0xBA) return kProbeOther;
  if (head[4] >= 0x20 && head[4] <= 0x2F) return kProbeMpeg1;
  if (head[4] >= 0x40) return kProbeMpeg2;
  return kProbeOther;
}

MovieRect movie_rectangle(const MovieView& v, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, bool fit_inside_view) {
  std::int64_t ox = v.output_x, oy = v.output_y, ow = v.output_w, oh = v.output_h;
  const std::int64_t sw = v.screen_w, sh = v.screen_h;
  if (fit_inside_view && sw > 0 && sh > 0) {
    const double fill_width_height = static_cast<double>(sh) * v.view_w / static_cast<double>(sw);
    // A view taller than the game's shape fits by width, else by height: game 640x480 in a
    // 1920x1200 view needs height 1440, more than 1200, so the picture is 1600x1200 at x 160.
    if (static_cast<double>(v.view_h) > fill_width_height) {
      ow = v.view_w;
      oh = sh * v.view_w / sw;
    } else {
      oh = v.view_h;
      ow = static_cast<std::int64_t>(v.view_h) * sw / sh;
    }
    ox = (v.view_w - ow) / 2;
    oy = (v.view_h - oh) / 2;
  }
  // Sizes scale by output over game size; a zero game size leaves them unscaled.
  const std::int64_t w = sw != 0 ? std::int64_t{width} * ow / sw : width;
  const std::int64_t h = sh != 0 ? std::int64_t{height} * oh / sh : height;
  auto clamp32 = [](std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
  };
  return {clamp32(ox + x), clamp32(oy + y), clamp32(w), clamp32(h)};
}

FrameChoice choose_frame(std::span<const std::int64_t> queued_pts_ms, std::int64_t clock_ms) {
  FrameChoice c;
  // The loop stops at the first frame not yet due, leaving show at the last due index.
  for (std::size_t i = 0; i < queued_pts_ms.size() && queued_pts_ms[i] <= clock_ms; ++i)
    c.show = static_cast<int>(i);
  c.dropped = c.show > 0 ? c.show : 0;
  return c;
}

std::int32_t movie_volume_hundredths(std::int32_t volume, int backend) {
  // Nonzero backend uses the channel curve; 0 gives 20 dB per decade, so volume 128 gives -602.
  if (backend != 0) return volume_hundredths(volume);
  if (volume <= 0) return kSilenceHundredths;
  if (volume >= 256) return 0;
  const double h = 2000.0 * std::log10(volume / 256.0);
  return std::max(kSilenceHundredths, static_cast<std::int32_t>(h));
}

}  // namespace mireta::sound
