// SOUND_GET: one property of a channel into a variable; SOUND_DELETE:
// unloads a channel (a group with everything below it) and removes it.
#include <variant>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "commands/sound_command_support.h"
#include "commands/sound_commands.h"
#include "image/object_trees.h"
#include "sound/sound_system.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using sound::SoundRecord;
using vm::Step;
namespace {

// Only the keywords used by name are listed here; the others, 1-22, are read by number in
// selector_value and detail_value.
enum Keyword : std::size_t {
  kChannel = 0,
  kName = 8,
  kPosition = 15,
  kResult = 23,
};

// Keywords 1-7: the first given decides.
constexpr std::size_t kFirstSelector = 1;
constexpr std::size_t kLastSelector = 7;
// Otherwise each of these that is given writes in turn; the last one wins.
constexpr std::size_t kDetailOrder[] = {9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

// Fading and stopping still count as playing. The state is loaded once, so all three comparisons
// test the same value.
bool is_playing(const SoundRecord& r) {
  const sound::ChannelState s = r.state.load();
  return s == sound::ChannelState::kFading || s == sound::ChannelState::kPlaying ||
         s == sound::ChannelState::kStopping;
}

// k is 1 to 7; every case not listed, keyword 7 included, returns the frequency.
std::int64_t selector_value(const SoundRecord& r, std::size_t k) {
  switch (k) {
    case 1:
      return r.format.load() != sound::SoundFormat::kNone ? 1 : 0;
    case 2:
      return r.enabled.load();
    case 3:
      return is_playing(r) ? 1 : 0;
    case 4:
      return r.paused;
    case 5:
      return r.volume;
    case 6:
      return r.pan;
    default:
      return r.frequency;
  }
}

using Answer = std::variant<std::monostate, std::int64_t, std::string>;

Answer detail_value(sound::SoundSystem& system, const SoundRecord& r, std::size_t k) {
  // A format counts as known only once the rate is positive. Channels and bits read 0 until then,
  // while keyword 19 returns the rate as it is.
  const bool has_format = r.pcm.rate > 0;
  switch (k) {
    case 9:
      return std::int64_t{static_cast<std::uint8_t>(r.format.load())};
    case kName:
      return r.name;
    case 10:
      return std::int64_t{r.start_position};
    case 11:
      return std::int64_t{r.loop_start};
    case 12:
      return std::int64_t{r.end_position};
    case 13:
      return std::int64_t{r.play_limit};
    case 14:
      return std::int64_t{r.plays_done};
    case kPosition:
      // The play position in milliseconds: 88200 bytes played at 176400 bytes per second gives
      // 500. With no byte rate known, it is 0.
      return r.bytes_per_second != 0 ? r.bytes_played * 1000 / r.bytes_per_second : 0;
    case 16:
      return r.length;
    case 17:
      return std::int64_t{has_format ? r.pcm.channels : 0};
    case 18:
      return std::int64_t{has_format ? r.pcm.bits : 0};
    case 19:
      return std::int64_t{r.pcm.rate};
    case 20:
      return std::int64_t{system.level(r, 0)};
    case 21:
      return std::int64_t{system.level(r, 1)};
    default:
      // Keyword 22, and any keyword not listed above, returns the decoded kind.
      return std::int64_t{static_cast<std::uint8_t>(r.decoded_kind)};
  }
}

Answer read_channel(vm::Interpreter& in, sound::SoundSystem& system, const SoundRecord& r) {
  const vm::ValueSlots& s = in.slots();
  // The lock is held across all the reads of this one query.
  auto hold = system.lock();
  // The first selector given answers at once, and the detail keywords are then not read.
  for (std::size_t k = kFirstSelector; k <= kLastSelector; ++k)
    if (s.given(k)) return selector_value(r, k);
  Answer answer;
  for (std::size_t k : kDetailOrder)
    if (s.given(k)) answer = detail_value(system, r, k);
  return answer;
}

bool is_text_result(vm::Interpreter& in) {
  const vm::VariableReference& ref = in.slots().reference(kResult);
  return in.variables().value_type(ref.variable) == vm::ValueType::kText;
}

// The play position has no text form: a text variable is refused.
bool store(vm::Interpreter& in, const Answer& answer, bool position) {
  if (const auto* text = std::get_if<std::string>(&answer)) return store_text(in, kResult, *text);
  if (const auto* number = std::get_if<std::int64_t>(&answer)) {
    if (position && is_text_result(in)) {
      in.messages().show_message_at(msg::kWrongValueType, true);
      return false;
    }
    return store_number(in, kResult, *number);
  }
  // No keyword asked for anything, so the variable is left unchanged and the command succeeds.
  return true;
}

// True when the play position is what the query writes (the last given of
// the detail keywords, none of 1-7 given).
bool asks_position(const vm::ValueSlots& s) {
  for (std::size_t k = kFirstSelector; k <= kLastSelector; ++k)
    if (s.given(k)) return false;
  // This repeats read_channel's choice: any selector given means no position, and otherwise the
  // last detail keyword in kDetailOrder decides.
  std::size_t last = 0;
  for (std::size_t k : kDetailOrder)
    if (s.given(k)) last = k;
  return last == kPosition;
}

// Unloads and removes the channel of `node`, its descendants first.
bool delete_channel(sound::SoundSystem& system, image::ObjectNode& node) {
  // Children are removed starting from the last one. The loop ends only because each deletion
  // unlinks its child from this node.
  while (node.last_child != nullptr)
    if (!delete_channel(system, *node.last_child)) return false;
  SoundRecord* record = record_of(&node);
  if (record != nullptr) {
    // The unload is queued and waited for, and the channel must reach idle before its record is
    // removed under the lock. Any failure stops the deletion and leaves this node in the tree.
    const auto index = system.enqueue(*record, sound::SoundOp::kUnload, 0);
    if (!index || !system.wait_done(*index) || !system.wait_idle(*record)) return false;
    auto hold = system.lock();
    system.remove_channel(*record);
    // The payload is cleared so the node no longer points at the removed record.
    node.payload = nullptr;
  }
  image::unlink_node(node);
  image::free_subtree(&node);
  return true;
}

}  // namespace

Step cmd_sound_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  // Without a result keyword there is nowhere to write, so nothing else is checked.
  if (!in.slots().given(kResult)) return Step::kNext;
  SoundServices* services = sound_services(in);
  if (services == nullptr || services->system == nullptr)
    return vm::next_or_error(clear_result(in, kResult));
  const auto target = channel_target(in, kChannel);
  if (!target) return Step::kError;
  // A channel that does not exist also clears the result.
  if (target->node == nullptr) return vm::next_or_error(clear_result(in, kResult));
  const Answer answer = read_channel(in, *services->system, *record_of(target->node));
  return vm::next_or_error(store(in, answer, asks_position(in.slots())));
}

Step cmd_sound_delete(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  SoundServices* services = sound_services(in);
  // With sound off, deleting does nothing and succeeds.
  if (services == nullptr || services->system == nullptr) return Step::kNext;
  const auto target = channel_target(in, kChannel);
  if (!target) return Step::kError;
  if (target->node == nullptr) return Step::kNext;
  return delete_channel(*services->system, *target->node) ? Step::kNext : Step::kError;
}

void install_sound_commands(vm::Interpreter& in) {
  in.set_handler(qbn::kSlotSoundSet, cmd_sound_set);
  in.set_handler(qbn::kSlotSoundDelete, cmd_sound_delete);
  in.set_handler(qbn::kSlotSoundGet, cmd_sound_get);
}

}  // namespace mireta::commands
