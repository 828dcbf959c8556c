/*
 * Plays a movie by pulling decoder steps into a picture queue and a buffer of pending samples,
 * then copying those samples into a mixer ring whose play cursor can drive the movie clock. start
 * decodes until a first picture and about 200 ms of sound are ready, primes the ring and, when
 * threaded, launches thread_main, which keeps feeding sound and decoding while wants_more allows.
 * advance, on the thread that runs frames, derives the clock, lets choose_frame pick the due
 * picture and sets ended once input, queue and clock are all past the end. stop joins the thread
 * before the ring is released.
 */
#include "sound/movie_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>

#include "sound/movie_rules.h"

namespace mireta::sound {
namespace {

constexpr std::size_t kQueuedPictures = 6;
// How far decoded sound may run ahead of the played bytes before decoding pauses; start waits for
// half of it.
constexpr std::int64_t kSoundAheadMs = 400;
// One second of ring: at 48000 Hz this is 48000 * 4 * 1000 / 1000 = 192000 bytes.
constexpr std::uint64_t kRingMs = 1000;
constexpr std::uint64_t kBytesPerFrame = 4;  // 16-bit stereo
// Decoder steps one advance may take in place before the frame goes on.
constexpr int kStepsPerAdvance = 4096;
// The decode thread wakes this often even when neither advance nor stop notifies it.
constexpr auto kIdleWait = std::chrono::milliseconds(4);

}  // namespace

std::unique_ptr<MoviePlayer> MoviePlayer::open(std::unique_ptr<platform::RandomAccessFile> file,
                                               const Options& options) {
  // The mixer's own rate is asked for, so the decoded samples can be written to the ring as they
  // are.
  const std::int32_t rate = options.mixer ? options.mixer->device_rate() : options.audio_rate;
  std::unique_ptr<MovieDecoder> decoder = MovieDecoder::open(std::move(file), rate);
  if (!decoder) return nullptr;
  return std::unique_ptr<MoviePlayer>(new MoviePlayer(std::move(decoder), options));
}

MoviePlayer::MoviePlayer(std::unique_ptr<MovieDecoder> decoder, const Options& options)
    : decoder_(std::move(decoder)), options_(options) {
  rate_ = options.mixer ? options.mixer->device_rate() : options.audio_rate;
  // Keeps sound_ms from dividing by zero; the decoder was still opened with the rate as given.
  if (rate_ <= 0) rate_ = 48000;
  if (options.mixer && decoder_->has_audio()) {
    const std::size_t ring = static_cast<std::size_t>(rate_) * kBytesPerFrame * kRingMs / 1000;
    buffer_ = options.mixer->create(PcmFormat{rate_, 2, 16}, ring);
    // mixer_ is set only together with a buffer, so every mixer call below sits behind a buffer_
    // check.
    if (buffer_ != nullptr) mixer_ = options.mixer;
  }
}

MoviePlayer::~MoviePlayer() {
  // Joining the thread first means no write can reach the ring after it is released.
  stop();
  if (buffer_ != nullptr) mixer_->release(buffer_);
}

// Bytes to whole stereo frames to milliseconds: 96000 bytes at 48000 Hz are 24000 frames, 500 ms.
std::int64_t MoviePlayer::sound_ms(std::uint64_t bytes) const {
  return static_cast<std::int64_t>(bytes / kBytesPerFrame * 1000 /
                                   static_cast<std::uint64_t>(rate_));
}

void MoviePlayer::set_frame_size(std::int32_t w, std::int32_t h) {
  want_w_.store(w, std::memory_order_relaxed);
  want_h_.store(h, std::memory_order_relaxed);
  // Threaded, the decode thread applies the new size before its next step; unthreaded no other
  // thread touches the decoder, so it is applied now.
  if (!options_.threaded) {
    applied_w_ = w;
    applied_h_ = h;
    decoder_->set_frame_size(w, h);
  }
}

void MoviePlayer::set_volume_hundredths(std::int32_t hundredths) {
  if (buffer_ != nullptr) mixer_->set_volume(*buffer_, hundredths);
}

bool MoviePlayer::wants_more() const {
  if (input_done_) return false;
  // Video keeps decoding until six pictures wait.
  if (decoder_->has_video() && queue_.size() < kQueuedPictures) return true;
  // Without a mixer the sound only counts for the movie's length.
  if (buffer_ == nullptr) return !decoder_->has_video();
  const std::uint64_t ahead = sound_total_ - std::min(sound_total_, sound_played_);
  // Decoding for sound waits until every pending sample is in the ring and under 400 ms lies
  // ahead: at 48000 Hz, 57600 bytes ahead are 300 ms, so another step runs.
  return pending_at_ == pending_sound_.size() && sound_ms(ahead) < kSoundAheadMs;
}

// The bytes the mixer read since the last count (the ring is far longer
// than the time between two counts).
void MoviePlayer::count_played() {
  // Before start there is no cursor baseline, so nothing is counted.
  if (buffer_ == nullptr || !started_) return;
  const std::uint32_t cursor = buffer_->play_cursor();
  const auto size = static_cast<std::uint32_t>(buffer_->size());
  // Modular distance survives the cursor wrapping: size 192000, last 190000, cursor 2000 gives
  // 4000 bytes.
  sound_played_ += (cursor + size - last_cursor_) % size;
  last_cursor_ = cursor;
  // A starved ring replays old bytes: writing goes on after what was played.
  if (sound_played_ > sound_filled_) sound_filled_ = sound_played_;
}

// Writes what fits ahead of the play cursor: the movie's sound, and once it
// has all been written, silence.
void MoviePlayer::feed_sound() {
  if (buffer_ == nullptr) return;
  count_played();
  const std::uint64_t size = buffer_->size();
  // Bytes written but not yet played; the rest of the ring is room, cut down to whole stereo
  // frames.
  const std::uint64_t used = sound_filled_ - sound_played_;
  std::uint64_t room = used < size ? size - used : 0;
  room -= room % kBytesPerFrame;
  const std::size_t have = (pending_sound_.size() - pending_at_) * sizeof(std::int16_t);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, have));
  if (n > 0) {
    // The write position is the running byte count modulo the ring size.
    mixer_->write(
        *buffer_, static_cast<std::size_t>(sound_filled_ % size),
        std::span(reinterpret_cast<const std::uint8_t*>(pending_sound_.data() + pending_at_), n));
    pending_at_ += n / sizeof(std::int16_t);
    sound_filled_ += n;
    sound_content_ += n;
    room -= n;
    // Fully consumed samples are dropped so pending_at_ restarts at zero.
    if (pending_at_ == pending_sound_.size()) {
      pending_sound_.clear();
      pending_at_ = 0;
    }
  }
  // With all sound written, the free room gets silence, so the ring keeps playing zeros while the
  // clock runs on to the end.
  if (input_done_ && pending_sound_.empty() && room > 0) {
    static constexpr std::uint8_t kSilence[4096] = {};
    while (room > 0) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof kSilence));
      mixer_->write(*buffer_, static_cast<std::size_t>(sound_filled_ % size),
                    std::span(kSilence, chunk));
      sound_filled_ += chunk;
      room -= chunk;
    }
  }
}

bool MoviePlayer::decode_once(std::unique_lock<std::mutex>& held) {
  std::vector<MovieFrame> frames;
  std::vector<std::int16_t> samples;
  // The step runs without the lock, so advance can take pictures meanwhile.
  if (held.owns_lock()) held.unlock();
  const std::int32_t w = want_w_.load(std::memory_order_relaxed);
  const std::int32_t h = want_h_.load(std::memory_order_relaxed);
  // The size is applied by the thread that calls step, and only when it changed.
  if (w != applied_w_ || h != applied_h_) {
    decoder_->set_frame_size(w, h);
    applied_w_ = w;
    applied_h_ = h;
  }
  const MovieDecoder::Step step = decoder_->step(frames, samples);
  // Unthreaded the lock is never taken, so held stays unowned.
  if (options_.threaded) held.lock();
  for (MovieFrame& f : frames) {
    // The latest timestamp seen sets where the pictures end.
    last_pts_ = std::max(last_pts_, f.pts_ms);
    queue_.push_back(std::move(f));
  }
  // Decoded sound is counted for the movie's length even without a ring, where the samples
  // themselves are discarded.
  sound_total_ += samples.size() * sizeof(std::int16_t);
  if (buffer_ != nullptr)
    pending_sound_.insert(pending_sound_.end(), samples.begin(), samples.end());
  if (step != MovieDecoder::Step::kMore) input_done_ = true;
  return step == MovieDecoder::Step::kMore;
}

void MoviePlayer::start(std::uint32_t now_ms) {
  if (started_) return;
  started_ = true;
  start_ms_ = now_ms;
  // The first picture and a little sound are ready before the clock runs.
  std::unique_lock<std::mutex> held(lock_, std::defer_lock);
  for (int i = 0; i < kStepsPerAdvance && !input_done_; ++i) {
    // Half of kSoundAheadMs: 200 ms, 38400 bytes at 48000 Hz.
    const bool sound_ready = buffer_ == nullptr || sound_ms(sound_total_) >= kSoundAheadMs / 2;
    const bool picture_ready = !decoder_->has_video() || !queue_.empty();
    if (sound_ready && picture_ready) break;
    decode_once(held);
  }
  if (buffer_ != nullptr) {
    // The baseline is taken before play, so count_played measures from here.
    last_cursor_ = buffer_->play_cursor();
    feed_sound();
    mixer_->play(*buffer_);
  }
  // The thread starts only after this priming, so the loop above never races it.
  if (options_.threaded) thread_ = std::thread([this] { thread_main(); });
}

void MoviePlayer::stop() {
  // interrupt cuts a running step short; the notify under the lock wakes a thread waiting in
  // wait_for.
  stop_.store(true);
  decoder_->interrupt();
  {
    std::lock_guard hold(lock_);
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  if (buffer_ != nullptr) mixer_->stop(*buffer_);
}

void MoviePlayer::thread_main() {
  // The lock is held throughout, except inside the decoder step and while waiting.
  std::unique_lock<std::mutex> held(lock_);
  while (!stop_.load()) {
    feed_sound();
    if (wants_more()) {
      decode_once(held);
      continue;
    }
    wake_.wait_for(held, kIdleWait);
  }
}

void MoviePlayer::advance(std::uint32_t now_ms) {
  if (!started_ || ended_) return;
  std::unique_lock<std::mutex> held(lock_, std::defer_lock);
  if (options_.threaded) held.lock();
  // Unsigned subtraction cast to 32 bits survives the engine clock wrapping: start 4294967000 and
  // now 296 give 592 ms.
  const std::int64_t engine_ms = static_cast<std::int32_t>(now_ms - start_ms_);
  if (!options_.threaded) {
    // Decoded in place up to the picture after the one due now.
    for (int i = 0; i < kStepsPerAdvance && !input_done_; ++i) {
      // Stops once the last queued picture is later than now, so the due one is surely in the
      // queue.
      if (!queue_.empty() && queue_.back().pts_ms > engine_ms) break;
      decode_once(held);
    }
    feed_sound();
  } else {
    // Threaded, the decode thread feeds the ring; here only the played bytes are counted.
    count_played();
  }
  // Threaded with a ring the clock follows the sound actually played; otherwise the engine clock,
  // so fixed-step runs repeat exactly.
  clock_ms_ = buffer_ != nullptr && options_.threaded ? sound_ms(sound_played_) : engine_ms;
  std::vector<std::int64_t> pts;
  pts.reserve(queue_.size());
  for (const MovieFrame& f : queue_) pts.push_back(f.pts_ms);
  const FrameChoice choice = choose_frame(pts, clock_ms_);
  if (choice.show >= 0) {
    // Earlier due pictures are dropped before the last due one becomes current.
    for (int i = 0; i < choice.show; ++i) queue_.pop_front();
    current_ = std::move(queue_.front());
    queue_.pop_front();
    shown_ = true;
    ++serial_;
    dropped_ += static_cast<std::uint64_t>(choice.dropped);
  }
  // The pictures end one frame after the last: last pts 9967 plus 33 gives 10000 ms.
  const std::int64_t pictures_end = last_pts_ >= 0 ? last_pts_ + decoder_->frame_duration_ms() : 0;
  const std::int64_t end = std::max(pictures_end, sound_ms(sound_total_));
  if (input_done_ && queue_.empty() && clock_ms_ >= end) ended_ = true;
  // A taken picture frees queue room, so the decode thread is woken to refill it.
  if (options_.threaded) wake_.notify_all();
}

}  // namespace mireta::sound
