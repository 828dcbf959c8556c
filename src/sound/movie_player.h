// One playing movie: its decoder, the pictures decoded ahead, its sound as
// one more buffer of the mixer, and the movie clock that chooses the picture
// to show (the sound's play position when it has sound and a mixer, else
// the engine clock from the start).
//
// Threads: with `threaded` the decoder runs on the player's own thread,
// which also keeps the sound buffer filled; the player lock guards the
// queue and the counts. Without it (fixed-step runs) advance() decodes in
// place, so every run sees the same pictures and the same end. Everything
// but the decode thread is called by the thread that runs frames.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "sound/mixer.h"
#include "sound/movie_decoder.h"

namespace mireta::sound {

class MoviePlayer {
 public:
  struct Options {
    Mixer* mixer = nullptr;  // null: the sound is decoded for its length only
    bool threaded = true;
    std::int32_t audio_rate = 48000;  // used without a mixer
  };

  // Null when the file is no movie that can be played.
  static std::unique_ptr<MoviePlayer> open(std::unique_ptr<platform::RandomAccessFile> file,
                                           const Options& options);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Starts the clock (and the sound) at `now_ms` of the engine clock.
  void start(std::uint32_t now_ms);
  // Stops decoding and the sound; the last picture is kept.
  void stop();
  void set_volume_hundredths(std::int32_t hundredths);
  // Pictures decoded from now on are converted to this size.
  void set_frame_size(std::int32_t w, std::int32_t h);

  // Moves the movie clock to the engine's `now_ms` and takes the picture due.
  void advance(std::uint32_t now_ms);
  // True once the clock has passed the last picture and the sound.
  bool ended() const { return ended_; }
  bool has_sound() const { return buffer_ != nullptr; }
  std::int64_t clock_ms() const { return clock_ms_; }
  // The picture shown now (null before the first); `serial` grows with each.
  const MovieFrame* picture() const { return shown_ ? &current_ : nullptr; }
  std::uint64_t picture_serial() const { return serial_; }
  // Pictures passed over because a later one was already due.
  std::uint64_t dropped() const { return dropped_; }

 private:
  MoviePlayer(std::unique_ptr<MovieDecoder> decoder, const Options& options);
  void thread_main();
  // One decoder step without the lock; its output queued under it.
  bool decode_once(std::unique_lock<std::mutex>& held);
  bool wants_more() const;
  void feed_sound();
  void count_played();
  std::int64_t sound_ms(std::uint64_t bytes) const;

  std::unique_ptr<MovieDecoder> decoder_;
  Options options_;
  Mixer* mixer_ = nullptr;
  SoftBuffer* buffer_ = nullptr;
  std::int32_t rate_ = 48000;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int32_t> want_w_{0}, want_h_{0};
  std::int32_t applied_w_ = 0, applied_h_ = 0;

  // Guarded by lock_ when threaded.
  std::deque<MovieFrame> queue_;
  std::vector<std::int16_t> pending_sound_;
  std::size_t pending_at_ = 0;
  bool input_done_ = false;
  std::uint64_t sound_content_ = 0;  // bytes of the movie's sound written to the ring
  std::uint64_t sound_filled_ = 0;   // bytes written to the ring, silence after the end included
  std::uint64_t sound_played_ = 0;
  std::uint32_t last_cursor_ = 0;
  std::uint64_t sound_total_ = 0;  // bytes of sound decoded (also without a mixer)
  std::int64_t last_pts_ = -1;

  // The thread that runs frames.
  bool started_ = false;
  std::uint32_t start_ms_ = 0;
  std::int64_t clock_ms_ = 0;
  bool ended_ = false;
  bool shown_ = false;
  MovieFrame current_;
  std::uint64_t serial_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace mireta::sound
