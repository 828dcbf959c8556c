/*
 * Runs the sound channels and the requests that scripts send them. Scripts put requests into a
 * fixed ring under the sound lock and wait on their slots. Each pass, run by the sound thread or
 * called in place, first settles muting from the window and script activity and suspends or
 * resumes every channel to match. It then takes the queued requests in order and runs the fade,
 * position and refill steps over every record. A failing step ends the passes for good: the error
 * is shown, quit is set, all buffers are released and finished is set, after which enqueue and the
 * waits return failure.
 */
#include "sound/sound_system.h"

#include <algorithm>
#include <chrono>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "sound/channel_work.h"
#include "sound/ogg_stream.h"
#include "sound/sound_texts.h"
#include "sound/wav_reader.h"

namespace mireta::sound {
namespace {

// The sound thread waits this long between passes while the ring is empty.
constexpr auto kIdleSleep = std::chrono::milliseconds(20);
// The sound thread waits this long between passes while requests are still queued.
constexpr auto kBusySleep = std::chrono::milliseconds(3);
// How long a script-side wait sleeps between checks while a thread is running the passes.
constexpr auto kPollSleep = std::chrono::milliseconds(1);
constexpr std::int32_t kKeepAliveVolume = 2;
// Waits without a thread run passes in place; a request still not done after
// this many has met a channel that keeps asking to be retried.
constexpr int kMaxInlinePasses = 64;

// Negates the error code and maps it to the text for the error box. Several codes share one text,
// and any code not listed gets the internal-error text. Example: -3020 becomes 3020, which gives
// kOggSeek.
std::string_view error_text(int e) {
  switch (-e) {
    case 90001:
    case 90002:
      return texts::kOggDecode;
    case 3030:
      return texts::kBufferWrite;
    case 3020:
    case 2020:
      return texts::kOggSeek;
    case 3010:
    case 2010:
      return texts::kOggOpen;
    case 1120:
      return texts::kBufferCreate;
    case 1090:
    case 1070:
      return texts::kBufferAlloc;
    case 1080:
    case 1060:
      return texts::kBufferError;
    case 1050:
      return texts::kOggInfo;
    case 1045:
      return texts::kChainedOgg;
    case 1040:
      return texts::kOggNotSeekable;
    case 1030:
      return texts::kOggNotRecognised;
    case 1020:
      return texts::kFileOpen;
    case 1010:
    case 430:
    case 410:
    case 330:
    case 310:
    case 1:
      return texts::kNoBuffer;
    case 440:
    case 120:
    case 110:
      return texts::kPlayError;
    case 420:
    case 340:
    case 320:
      return texts::kCursorError;
    default:
      return texts::kInternal;
  }
}

}  // namespace

// The mixer is built from device_'s rate and period, which works only because device_ is declared,
// and so initialised, before mixer_. The device callback renders the mixer directly, so audio
// output never takes the sound lock.
SoundSystem::SoundSystem(SoundEnvironment env, std::unique_ptr<platform::AudioDevice> device)
    : env_(std::move(env)),
      device_(std::move(device)),
      mixer_(device_->rate(), device_->period_frames()) {
  root_.is_group = true;
  device_->start([this](float* out, std::size_t frames) { mixer_.render(out, frames); });
}

SoundSystem::~SoundSystem() {
  // The thread is stopped and the buffers released before the device stops, so no pass runs
  // against a stopped device.
  stop();
  device_->stop();
}

// The caller holds the lock. records_ owns each record through a unique_ptr, so the returned
// reference stays valid when the vector grows; the parent holds only a raw pointer.
SoundRecord& SoundSystem::create_channel(SoundRecord& parent, bool is_group) {
  records_.push_back(std::make_unique<SoundRecord>());
  SoundRecord& r = *records_.back();
  r.parent = &parent;
  r.is_group = is_group;
  parent.children.push_back(&r);
  return r;
}

// Children are removed depth-first from the last one. Each removal erases the child from this
// channel's children, which is what lets the loop end.
void SoundSystem::remove_channel(SoundRecord& channel) {
  while (!channel.children.empty()) remove_channel(*channel.children.back());
  // Queued requests for this channel get a null channel. take_requests then marks them done
  // without handling them, so a waiting script is released and never reaches the freed record.
  for (SoundRequest& q : ring_)
    if (q.channel == &channel) q.channel = nullptr;
  PassContext c{mixer_, env_.read_file};
  release_channel(c, channel);
  if (channel.parent != nullptr) std::erase(channel.parent->children, &channel);
  // This destroys the record, so every reference to it is now dangling.
  std::erase_if(records_, [&channel](const auto& r) { return r.get() == &channel; });
}

// The record is made under the lock, but the three requests are queued after the lock is released.
// enqueue takes the same non-recursive mutex, so queuing while holding it would deadlock. The
// requests run in order: volume, then load, then play.
SoundRecord& SoundSystem::start_keep_alive() {
  SoundRecord* keep = nullptr;
  {
    std::lock_guard hold(lock_);
    keep = &create_channel(root_, false);
    keep->keep_alive = true;
    keep->name = " ";
    keep->format = SoundFormat::kWav;
  }
  enqueue(*keep, SoundOp::kVolume, kKeepAliveVolume);
  enqueue(*keep, SoundOp::kLoad, 0, " ");
  enqueue(*keep, SoundOp::kPlay, 0);
  return *keep;
}

// One slot always stays empty so that equal indices mean an empty ring, which leaves room for 1023
// pending requests. Example: w = 1023 gives next = 0; if read is 0, the ring is full. done is
// reset before write_index_ moves on, so a waiter never sees a stale completion for its slot.
std::optional<std::size_t> SoundSystem::enqueue(SoundRecord& channel, SoundOp op,
                                                std::int32_t parameter, std::string_view name) {
  for (;;) {
    std::optional<std::size_t> queued;
    {
      std::lock_guard hold(lock_);
      const std::size_t w = write_index_.load();
      const std::size_t next = (w + 1) % kRingSize;
      if (next != read_index_.load()) {
        SoundRequest& q = ring_[w];
        q.channel = &channel;
        q.op = op;
        q.name.assign(name);
        q.parameter = parameter;
        q.done.store(0);
        write_index_.store(next);
        // Clearing the flag lets the next full spell show the message again.
        ring_full_reported_ = false;
        queued = w;
      }
    }
    if (queued) {
      wake_thread();
      return queued;
    }
    // Full: nothing is overwritten; the script waits for the thread to take some.
    if (!ring_full_reported_) {
      ring_full_reported_ = true;
      env_.messages.show_message(msg::kSoundRingFull, false);
    }
    // With quit set or the passes finished, nothing will drain the ring, so the wait gives up.
    if (env_.quit.load() != 0 || finished_.load()) return std::nullopt;
    pause_wait();
  }
}

// With a thread, the script sleeps and lets the thread drain the ring. Without one, it runs a pass
// itself, which takes requests and frees slots.
void SoundSystem::pause_wait() {
  if (threaded()) {
    std::this_thread::sleep_for(kPollSleep);
  } else {
    run_pass();
  }
}

// Without a thread, the number of waits is capped. A request that handle answers with 0 stays at
// the head of the ring, and in-place passes would otherwise retry it forever. With a thread, the
// wait lasts until the request is done, quit is set or the passes end.
bool SoundSystem::wait_done(std::size_t index) {
  for (int passes = 0;; ++passes) {
    if (ring_[index].done.load() != 0) return true;
    if (env_.quit.load() != 0 || finished_.load()) return false;
    if (!threaded() && passes >= kMaxInlinePasses) return false;
    pause_wait();
  }
}

// Waits for the channel to go idle, under the same exit rules and inline-pass cap as wait_done.
bool SoundSystem::wait_idle(const SoundRecord& channel) {
  for (int passes = 0;; ++passes) {
    if (channel.state.load() == ChannelState::kIdle) return true;
    if (env_.quit.load() != 0 || finished_.load()) return false;
    if (!threaded() && passes >= kMaxInlinePasses) return false;
    pause_wait();
  }
}

// 8-bit samples are unsigned around 128, so the level is the distance from 128, from 0 to 128.
// 16-bit samples are little-endian signed, so the level goes up to 32768; bytes 0x00 0x80 give
// -32768, which becomes 32768. On a mono buffer, which = 1 still reads the first sample.
std::int32_t SoundSystem::level(const SoundRecord& channel, int which) {
  if (channel.buffer == nullptr) return -1;
  const PcmFormat& f = channel.buffer->format();
  if ((f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16)) return -1;
  std::array<std::uint8_t, 4> frame{};
  if (!mixer_.frame_at_cursor(*channel.buffer, frame)) return -1;
  // For 16-bit stereo with which = 1, index is 1, so bytes 2 and 3 are read.
  const int index = which == 1 && f.channels == 2 ? 1 : 0;
  if (f.bits == 8) return std::abs(static_cast<int>(frame[static_cast<std::size_t>(index)]) - 128);
  const auto s = static_cast<std::int16_t>(frame[static_cast<std::size_t>(2 * index)] |
                                           frame[static_cast<std::size_t>(2 * index + 1)] << 8);
  return std::abs(static_cast<int>(s));
}

// The result follows take_requests' rules: negative is an error, 0 means retry on a later pass,
// and positive means done. loaded is sampled before the switch, so on an idle channel the loop,
// position, pan, frequency and unload requests do nothing but are still marked done.
int SoundSystem::handle(SoundRequest& q, std::uint32_t now) {
  SoundRecord& r = *q.channel;
  PassContext c{mixer_, env_.read_file, now};
  c.muted = muted_.load();
  const bool loaded = r.state.load() != ChannelState::kIdle;
  switch (q.op) {
    case SoundOp::kLoad:
      return load_channel(c, r, q.name);
    case SoundOp::kPlay:
      return play_channel(c, r, q.parameter);
    case SoundOp::kPause:
      return pause_channel(c, r, q.parameter == 1);
    case SoundOp::kStop:
      stop_channel(c, r, q.parameter);
      return 1;
    case SoundOp::kVolume:
      set_volume(c, r, q.parameter);
      return 1;
    case SoundOp::kFadeTarget:
      // The old target is kept before the new one, clamped to 0-256, replaces it.
      r.previous_target = r.target_volume;
      r.target_volume = std::clamp(q.parameter, 0, 256);
      return 1;
    case SoundOp::kLoops:
      if (loaded) r.decoder_loops_left = q.parameter;
      return 1;
    case SoundOp::kEndPosition:
      // A parameter at or past the length becomes the length.
      if (loaded)
        r.end_position =
            q.parameter >= r.length ? static_cast<std::int32_t>(r.length) : q.parameter;
      return 1;
    case SoundOp::kStartPosition:
      // A start at or past the length becomes 0. Example: length 5000 and 6000 give 0.
      if (loaded) r.start_position = q.parameter < r.length ? q.parameter : 0;
      return 1;
    case SoundOp::kLoopStart:
      if (loaded) r.loop_start = q.parameter < r.length ? q.parameter : 0;
      return 1;
    case SoundOp::kPan:
      if (loaded) set_pan(c, r, q.parameter);
      return 1;
    case SoundOp::kFrequency:
      if (loaded) set_frequency(c, r, q.parameter);
      return 1;
    case SoundOp::kNothing:
      return 1;
    case SoundOp::kUnload:
      if (loaded) {
        r.name.clear();
        release_channel(c, r);
        // The channel goes idle only after its buffers are released.
        r.state = ChannelState::kIdle;
      }
      return 1;
  }
  return 1;
}

// These are stores only; they take effect at the muting step of the next pass.
void SoundSystem::set_activity(const WindowActivity& activity) {
  window_active_.store(activity.window_active);
  run_in_background_.store(activity.run_in_background);
  scripts_paused_.store(activity.scripts_paused);
}

// Without the run-in-background setting every channel is suspended once the
// window is inactive, and again on each pass while scripts are paused for
// it; all resume together when the window is active and scripts run again.
// With the setting on, only the scripts' pause suspends them. The mark
// holds the fades, positions and refills of the channels started meanwhile.
int SoundSystem::mute_for_inactivity(PassContext& c) {
  const bool active = window_active_.load();
  const bool paused = scripts_paused_.load();
  bool muted = muted_.load();
  bool suspend = false;
  bool resume = false;
  if (!run_in_background_.load()) {
    if (paused || (!active && !muted)) {
      muted = suspend = true;
    } else if (active && muted) {
      muted = false;
      resume = true;
    }
  } else {
    // The mark of an inactive spell that ended with the setting turned on
    // is cleared too: nothing else would clear it.
    suspend = paused;
    resume = !paused && muted;
    muted = paused;
  }
  muted_.store(muted);
  c.muted = muted;
  // When nothing changes, no channel is touched.
  if (!suspend && !resume) return 0;
  for (auto& r : records_)
    if (const int e = suspend ? suspend_channel(c, *r) : resume_channel(c, *r); e < 0) return e;
  return 0;
}

// Requests are taken in ring order. A result of 0 leaves the read index where it is, so that
// request is retried next pass and every later one waits behind it. A negative result returns at
// once, leaving the request not done.
int SoundSystem::take_requests(std::uint32_t now) {
  while (read_index_.load() != write_index_.load()) {
    SoundRequest& q = ring_[read_index_.load()];
    const int result = q.channel != nullptr ? handle(q, now) : 1;
    if (result < 0) return result;
    if (result == 0) break;
    // done is set before the slot is handed back. enqueue can reuse the slot only after the read
    // index moves past it, so a waiter sees 1 before the slot can be reset to 0.
    q.done.store(1);
    read_index_.store((read_index_.load() + 1) % kRingSize);
  }
  return 0;
}

bool SoundSystem::run_pass() {
  if (finished_.load()) return false;
  const std::uint32_t now = env_.clock.now_ms();
  device_->advance_to(now);
  int error = 0;
  {
    std::lock_guard hold(lock_);
    // The elapsed time is 0 on the first pass. Unsigned subtraction survives a clock wrap: last
    // 4294967290 and now 6 give 12.
    PassContext c{mixer_, env_.read_file, now, passed_once_ ? now - last_pass_ : 0};
    last_pass_ = now;
    passed_once_ = true;
    error = mute_for_inactivity(c);
    if (error == 0) error = take_requests(now);
    // Each step runs over every record before the next step starts. The first error skips the rest
    // of the pass. root_ is not in records_, so it is never stepped.
    for (auto* step : {&advance_fade, &track_position, &refill_if_due}) {
      for (std::size_t i = 0; error == 0 && i < records_.size(); ++i)
        error = (*step)(c, *records_[i]);
    }
    // On quit, every channel still active gets apply_volume with 2 and is marked idle before all
    // buffers are released below.
    if (error == 0 && env_.quit.load() != 0) {
      for (auto& r : records_) {
        if (r->state.load() == ChannelState::kIdle) continue;
        apply_volume(c, *r, 2);
        r->state = ChannelState::kIdle;
      }
    }
  }
  if (error < 0) {
    report(error);
    // Setting quit makes the branch below end the passes for good.
    env_.quit.store(1);
  }
  if (error < 0 || env_.quit.load() != 0) {
    std::lock_guard hold(lock_);
    release_all(root_);
    // After this, run_pass returns false at once, which also ends thread_main's loop.
    finished_.store(true);
    return false;
  }
  return true;
}

void SoundSystem::report(int error) {
  // The chained-Ogg text is shown without a code; every other error shows its negated code.
  if (error == kOggChained) {
    env_.messages.message_box(texts::kErrorCaption, texts::kChainedOgg);
    return;
  }
  env_.messages.message_box(texts::kErrorCaption, error_text(error), -error);
}

// node is ignored: every record in records_ is released, and root_, which is not in that vector,
// is not.
void SoundSystem::release_all(SoundRecord& node) {
  PassContext c{mixer_, env_.read_file};
  for (auto& r : records_) release_channel(c, *r);
  (void)node;
}

void SoundSystem::start_thread() {
  // Calling this again does nothing. Once the thread runs, threaded() is true and the waits sleep
  // instead of running passes.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { thread_main(); });
}

// A new request does not wait out the idle sleep.
void SoundSystem::wake_thread() {
  {
    // The flag is set under wake_lock_, so a notify that comes between the thread's predicate
    // check and its wait is not lost.
    std::lock_guard hold(wake_lock_);
    wake_pending_ = true;
  }
  wake_.notify_all();
}

void SoundSystem::thread_main() {
  while (!stop_.load()) {
    {
      std::unique_lock wait(wake_lock_);
      // The wait lasts up to 20 ms when the ring is empty and 3 ms when it is not, and returns
      // early on a wake or stop. The flag is cleared before the pass, so a request that arrives
      // during the pass causes another pass straight away.
      wake_.wait_for(wait, ring_empty() ? kIdleSleep : kBusySleep,
                     [this] { return stop_.load() || wake_pending_; });
      wake_pending_ = false;
    }
    if (stop_.load() || !run_pass()) break;
  }
}

void SoundSystem::stop() {
  {
    std::lock_guard wait(wake_lock_);
    // stop_ is set under wake_lock_ so the waiting predicate cannot miss it.
    stop_.store(true);
  }
  wake_.notify_all();
  // Joining first means no pass is running when the buffers are released under the sound lock.
  if (thread_.joinable()) thread_.join();
  std::lock_guard hold(lock_);
  release_all(root_);
  finished_.store(true);
}

}  // namespace mireta::sound
