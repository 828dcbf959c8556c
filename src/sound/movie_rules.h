// The pure rules of movie playback: the probe of a file's first bytes, the
// movie rectangle inside the presented picture, which decoded frame is due
// on the movie clock, and the volume curves of the two player settings.
#pragma once

#include <cstdint>
#include <span>

namespace mireta::sound {

// What MOVIE_GET's probe answers.
inline constexpr std::int64_t kProbeMissing = 0;
inline constexpr std::int64_t kProbeMpeg1 = 1;
inline constexpr std::int64_t kProbeMpeg2 = 2;
inline constexpr std::int64_t kProbeOther = 255;
inline constexpr std::size_t kProbeBytes = 5;

// The answer for a file whose first bytes are `head` (at most five are
// looked at): an MPEG program-stream pack start code followed by the
// MPEG-1 (0x2X) or MPEG-2 (0x40 and above) pack header marker; else 255.
std::int64_t probe_movie_head(std::span<const std::uint8_t> head);

struct MovieRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const MovieRect&) const = default;
};

// Where the presented game picture sits in the window's view, and the
// game's own size.
struct MovieView {
  std::int32_t output_x = 0, output_y = 0, output_w = 0, output_h = 0;
  std::int32_t view_w = 0, view_h = 0;
  std::int32_t screen_w = 0, screen_h = 0;
};

// The movie's rectangle in view pixels for a placement in game pixels.
// `fit_inside_view`: the picture's rectangle is first replaced by the
// largest one of the game's shape centred in the view (the cover mode of
// the second player setting, so the movie is never cropped).
MovieRect movie_rectangle(const MovieView& view, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, bool fit_inside_view);

// The frame to show on the movie clock `clock_ms` from frames queued in
// time order: the last one due, every earlier one dropped; `show` -1 when
// none is due yet. A late machine drops frames and never holds the clock.
struct FrameChoice {
  int show = -1;
  int dropped = 0;
};
FrameChoice choose_frame(std::span<const std::int64_t> queued_pts_ms, std::int64_t clock_ms);

// The movie volume 0-256 as the mixer's hundredths of a decibel: setting 1
// as the sound channels ((v/256)^2 of amplitude), setting 0 linear v/256.
std::int32_t movie_volume_hundredths(std::int32_t volume, int backend);

}  // namespace mireta::sound
