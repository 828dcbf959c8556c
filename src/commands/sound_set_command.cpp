// SOUND_SET: finds or creates the channel, then queues its keywords'
// requests in the command's fixed order, waiting for loads, plays and pauses.
#include <algorithm>
#include <limits>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "commands/sound_command_support.h"
#include "commands/sound_commands.h"
#include "image/object_trees.h"
#include "resource/resources.h"
#include "sound/sound_system.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using sound::SoundOp;
using vm::Step;
namespace {

enum Keyword : std::size_t {
  kChannel = 0,
  kEnabled = 1,
  kFile = 2,
  kPlay = 3,
  kPause = 4,
  kFadeTime = 5,
  kStartPosition = 6,
  kLoopStart = 7,
  kEndPosition = 8,
  kPlayLimit = 9,
  kVolume = 10,
  kPan = 11,
  kFrequency = 12,
  kSync = 13,
};

// The key passed to create_node for every channel that SOUND_SET makes.
constexpr std::int64_t kNewChannelKey = 1;

// The keywords that only queue their value, in the command's order.
struct QueuedKeyword {
  Keyword keyword;
  SoundOp op;
};
// These three are queued in this order without waiting for them.
constexpr QueuedKeyword kQueued[] = {
    {kStartPosition, SoundOp::kStartPosition},
    {kLoopStart, SoundOp::kLoopStart},
    {kEndPosition, SoundOp::kEndPosition},
};

struct Call {
  vm::Interpreter& in;
  sound::SoundSystem& system;
  const resource::Resources* resources;
  // Set by find_or_create; every later step works on this record.
  sound::SoundRecord* record = nullptr;
  bool given(std::size_t k) const { return in.slots().given(k); }
  // The value saturates to 32 bits rather than wrapping.
  std::int32_t value(std::size_t k) const { return saturate32(in.slots().integer(k)); }
};

Step queue(Call& c, SoundOp op, std::int32_t parameter) {
  return c.system.enqueue(*c.record, op, parameter) ? Step::kNext : Step::kError;
}

// queue returns as soon as the request is enqueued, while this waits for it to finish. A failed
// enqueue and a failed wait are both errors.
Step queue_and_wait(Call& c, SoundOp op, std::int32_t parameter, std::string_view name = {}) {
  const auto index = c.system.enqueue(*c.record, op, parameter, name);
  if (!index || !c.system.wait_done(*index)) return Step::kError;
  return Step::kNext;
}

sound::SoundRecord& parent_record(Call& c, image::ObjectNode& node) {
  sound::SoundRecord* parent = record_of(node.parent);
  // A channel directly under the top node has no parent record, so it hangs from the system's
  // root.
  return parent != nullptr ? *parent : c.system.root();
}

// 0 a channel to work on, 1 nothing to do, -1 error.
int find_or_create(Call& c, const ChannelTarget& target) {
  if (target.node != nullptr) {
    c.record = record_of(target.node);
    return 0;
  }
  // A missing channel is made only when something can go in it. A new group is made without a file
  // and a new leaf only with one. Asking for a new group with a file is an error, and a new leaf
  // without a file does nothing.
  if (target.is_group && c.given(kFile)) {
    c.in.messages().show_message_args_at(msg::kSoundGroupWithFile, true,
                                         c.in.command_name(qbn::kSlotSoundSet));
    return -1;
  }
  if (!target.is_group && !c.given(kFile)) return 1;
  image::ObjectNode* node = image::create_node(c.in.trees().sound.top, target.resolved,
                                               target.is_group, kNewChannelKey, c.in.messages());
  if (node == nullptr) return -1;
  auto hold = c.system.lock();
  // The record is created under the lock, with the parent record found above.
  c.record = &c.system.create_channel(parent_record(c, *node), target.is_group);
  node->payload = c.record;
  return 0;
}

// Keyword 2: unloads what is there, then loads the named file. kEnd when the
// file is not found.
enum class FileResult { kLoaded, kNotFound, kError };

FileResult load_file(Call& c) {
  // A channel that still holds a sound is unloaded first and must go idle. This happens before the
  // file is looked up, so a missing file leaves the channel empty.
  if (c.record->state.load() != sound::ChannelState::kIdle) {
    const auto index = c.system.enqueue(*c.record, SoundOp::kUnload, 0);
    if (!index || !c.system.wait_idle(*c.record)) return FileResult::kError;
  }
  // Without resources the file counts as not found, and cmd_sound_set then ends without a message.
  if (c.resources == nullptr) return FileResult::kNotFound;
  resource::ResourceHandle handle;
  std::string found;
  const int located = c.resources->locate_with_fallback(c.in.slots().text(kFile), handle,
                                                        resource::ResourceClass::kSound, found);
  // A negative result is an error and 1 means not found. Any other value is treated as found, with
  // the handle filled in and `found` holding the name.
  if (located < 0) return FileResult::kError;
  if (located == 1) return FileResult::kNotFound;
  sound::SoundFormat format = sound::SoundFormat::kNone;
  if (handle.kind == resource::FileKind::kWav) format = sound::SoundFormat::kWav;
  if (handle.kind == resource::FileKind::kOgg) format = sound::SoundFormat::kOgg;
  // Only WAV and Ogg files are accepted; any other kind is refused with kWrongFileKind.
  if (format == sound::SoundFormat::kNone) {
    c.in.messages().show_message_args_at(msg::kWrongFileKind, true,
                                         c.in.command_name(qbn::kSlotSoundSet), found);
    return FileResult::kError;
  }
  // The format is stored before the load is queued, and the load carries the found name.
  c.record->format = format;
  return queue_and_wait(c, SoundOp::kLoad, 0, found) == Step::kNext ? FileResult::kLoaded
                                                                    : FileResult::kError;
}

Step set_enabled(Call& c) {
  std::int32_t volume = 0;
  {
    auto hold = c.system.lock();
    // The enabled switch is stored under the lock, and a volume request with the channel's current
    // volume follows it.
    c.record->enabled = static_cast<std::uint8_t>(c.in.slots().integer(kEnabled));
    volume = c.record->volume;
  }
  return queue(c, SoundOp::kVolume, volume);
}

Step set_play_limit(Call& c) {
  {
    auto hold = c.system.lock();
    // The limit is stored on the record and also queued as a loop request.
    c.record->play_limit = c.value(kPlayLimit);
  }
  return queue(c, SoundOp::kLoops, c.value(kPlayLimit));
}

Step set_volume(Call& c) {
  // When kPlay is in the same call, the volume is queued as the fade target, ahead of the play or
  // stop request that carries the fade time.
  return queue(c, c.given(kPlay) ? SoundOp::kFadeTarget : SoundOp::kVolume, c.value(kVolume));
}

Step play_or_stop(Call& c) {
  const std::int32_t fade = c.given(kFadeTime) ? c.value(kFadeTime) : 0;
  // Only 1 plays, and it waits for the request to finish. Any other value stops with the same fade
  // time, without waiting.
  if (c.in.slots().integer(kPlay) == 1) return queue_and_wait(c, SoundOp::kPlay, fade);
  return queue(c, SoundOp::kStop, fade);
}

Step pause_or_resume(Call& c) {
  // 1 pauses and any other value resumes; both wait for the request to finish.
  return queue_and_wait(c, SoundOp::kPause, c.in.slots().integer(kPause) == 1 ? 1 : 0);
}

// The first failure stops the rest, so requests queued before it stay queued.
Step apply_keywords(Call& c) {
  if (c.given(kEnabled) && set_enabled(c) == Step::kError) return Step::kError;
  for (const QueuedKeyword& q : kQueued)
    if (c.given(q.keyword) && queue(c, q.op, c.value(q.keyword)) == Step::kError)
      return Step::kError;
  if (c.given(kPlayLimit) && set_play_limit(c) == Step::kError) return Step::kError;
  if (c.given(kPan) && queue(c, SoundOp::kPan, c.value(kPan)) == Step::kError) return Step::kError;
  if (c.given(kFrequency) && queue(c, SoundOp::kFrequency, c.value(kFrequency)) == Step::kError)
    return Step::kError;
  // Sync queues a request that does nothing.
  if (c.given(kSync) && queue(c, SoundOp::kNothing, 0) == Step::kError) return Step::kError;
  if (c.given(kVolume) && set_volume(c) == Step::kError) return Step::kError;
  if (c.given(kPlay) && play_or_stop(c) == Step::kError) return Step::kError;
  if (c.given(kPause) && pause_or_resume(c) == Step::kError) return Step::kError;
  return Step::kNext;
}

}  // namespace

Step cmd_sound_set(vm::Interpreter& in) {
  SoundServices* services = sound_services(in);
  // With sound off, the command returns before its arguments are decoded.
  if (services == nullptr || services->system == nullptr) return Step::kNext;
  if (!in.decode_arguments()) return Step::kError;
  const auto target = channel_target(in, kChannel);
  if (!target) return Step::kError;
  Call c{in, *services->system, services->resources};
  const int found = find_or_create(c, *target);
  // 1 (a new leaf without a file) ends quietly; -1 is an error that has already been reported.
  if (found != 0) return found > 0 ? Step::kNext : Step::kError;
  if (c.given(kFile)) {
    const FileResult file = load_file(c);
    if (file == FileResult::kError) return Step::kError;
    // A file that is not found ends the command quietly, and none of the other keywords are
    // applied.
    if (file == FileResult::kNotFound) return Step::kNext;
  }
  return apply_keywords(c);
}

}  // namespace mireta::commands
