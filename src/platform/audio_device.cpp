/*
 * ManualAudioDevice renders only on request. render fills a zeroed stereo buffer through the
 * stored render function and may append it to the recording. advance_to turns elapsed milliseconds
 * into frames due and renders them in chunks of at most one period.
 */
#include "platform/audio_device.h"

#include <algorithm>

namespace mireta::platform {

const std::vector<float>& ManualAudioDevice::render(std::size_t frames) {
  output_.assign(frames * 2, 0.0f);
  if (render_ && frames > 0) render_(output_.data(), frames);
  if (recording_on_) recording_.insert(recording_.end(), output_.begin(), output_.end());
  return output_;
}

void ManualAudioDevice::advance_to(std::uint32_t now_ms) {
  if (!clock_started_) {
    clock_started_ = true;
    clock_start_ = now_ms;
  }
  // At 48,000 Hz, 25 ms gives 1,200 frames due, rendered as 1,024 and then 176.
  const std::uint64_t due =
      std::uint64_t{now_ms - clock_start_} * static_cast<std::uint64_t>(rate_) / 1000;
  while (frames_done_ < due) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(due - frames_done_, period_));
    render(n);
    frames_done_ += n;
  }
}

}  // namespace mireta::platform
