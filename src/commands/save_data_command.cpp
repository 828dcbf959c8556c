// SAVE_DATA: builds a data block from a variable, an element, a layer's
// picture or every variable of one kind and type; writes all blocks to a
// save file or a memory slot; or takes a snapshot of every memory slot.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "commands/save_command_support.h"
#include "commands/save_commands.h"
#include "image/layer.h"
#include "persist/save_texts.h"
#include "platform/files.h"
#include "vm/interpreter.h"

namespace mireta::commands {

namespace texts = persist::save_texts;
using vm::Step;
namespace {

using namespace data_keywords;
// For the twelve switches, build_block reads the kind as (k-6)%4+1 and the type as (k-6)/4+1, so
// keyword 11 gives kind 2 of type 2.
enum SwitchKeyword : std::size_t {
  kFirstSwitch = 6,  // 6-9 integers, 10-13 reals, 14-17 texts of kinds 1-4
  kLastSwitch = 17,
};

// State for one SAVE_DATA call. layer is set only when the layer keyword named an existing layer,
// and when set it makes build_block build a layer item.
struct Call {
  vm::Interpreter& in;
  SaveServices& services;
  const image::Layer* layer = nullptr;
};

// The body of a whole variable or of one element in the scratch buffer.
bool write_variable_body(const vm::Variable& var, std::optional<std::uint64_t> element,
                         std::vector<std::uint8_t>& out) {
  // The buffer is shared scratch storage that is reused for every item, so it is emptied first.
  out.clear();
  std::span<const std::uint32_t> dims(var.dimensions.data(), var.dimension_count);
  std::size_t first = 0;
  std::size_t count = static_cast<std::size_t>(var.element_count);
  // For one element the dimensions are dropped, so the body holds a single value without the
  // array's shape.
  if (element) {
    dims = {};
    first = static_cast<std::size_t>(*element);
    count = 1;
  }
  switch (static_cast<vm::ValueType>(var.value_type)) {
    case vm::ValueType::kInteger: {
      const std::int64_t zero = 0;
      // When the value vector is shorter than the range asked for, a single zero is written in
      // place of the values; the real and text cases do the same with 0.0 and an empty text.
      persist::write_integer_body(out, dims,
                                  first + count <= var.integers.size()
                                      ? std::span(var.integers).subspan(first, count)
                                      : std::span(&zero, 1));
      return true;
    }
    case vm::ValueType::kReal: {
      const double zero = 0;
      persist::write_real_body(out, dims,
                               first + count <= var.reals.size()
                                   ? std::span(var.reals).subspan(first, count)
                                   : std::span(&zero, 1));
      return true;
    }
    case vm::ValueType::kText: {
      const std::string empty;
      persist::write_text_body(out, dims,
                               first + count <= var.texts.size()
                                   ? std::span(var.texts).subspan(first, count)
                                   : std::span(&empty, 1));
      return true;
    }
    // Any other value type writes nothing and returns false. build_variable reports this as
    // kWrongValueType, while build_group ignores the result and appends the scratch buffer, which
    // was cleared at the start.
    default:
      return false;
  }
}

// The block is emptied so that a partly built block is not left to be written later, or to trigger
// kBlockAlreadyBuilt on the next build of the same number.
Step compress_failed(Call& c, std::vector<std::uint8_t>& block) {
  block.clear();
  c.in.messages().message_box("", texts::kCompressError);
  return Step::kError;
}

// Every variable of kind `kind` and value type `type`, in number order.
Step build_group(Call& c, std::vector<std::uint8_t>& block, std::uint8_t kind, vm::ValueType type) {
  vm::VariableTable& table = c.in.variables().table();
  std::vector<std::uint8_t>& body = c.services.state.scratch;
  persist::begin_group(block);
  // Variables numbered above UINT16_MAX are skipped, because each group item carries its variable
  // number as 16 bits.
  for (std::size_t v = vm::kFirstScriptVariable; v < table.size() && v <= UINT16_MAX; ++v) {
    const vm::Variable& var = table[v];
    if (var.kind != kind || var.value_type != static_cast<std::uint8_t>(type)) continue;
    write_variable_body(var, std::nullopt, body);
    if (!persist::append_item(block, persist::ItemKind::kVariable, static_cast<std::uint16_t>(v),
                              body, *c.services.codecs))
      return compress_failed(c, block);
  }
  persist::finish_group(block);
  return Step::kNext;
}

Step build_variable(Call& c, std::vector<std::uint8_t>& block) {
  if (!check_script_variable(c.in, qbn::kSlotSaveData, kVariable)) return Step::kError;
  const vm::VariableReference& r = c.in.slots().reference(kVariable);
  std::vector<std::uint8_t>& body = c.services.state.scratch;
  if (!write_variable_body(c.in.variables()[r.variable],
                           r.whole ? std::nullopt : std::optional<std::uint64_t>(r.element),
                           body)) {
    c.in.messages().show_message_at(msg::kWrongValueType, true);
    return Step::kError;
  }
  // A single variable's item carries number 0, unlike group items, which carry the variable's own
  // number.
  if (!persist::append_item(block, persist::ItemKind::kVariable, 0, body, *c.services.codecs))
    return compress_failed(c, block);
  return Step::kNext;
}

Step build_layer(Call& c, std::vector<std::uint8_t>& block) {
  const image::PixelImage& picture = c.layer->image;
  // Four bytes per pixel: a 3x2 picture needs 24 bytes. The span is cut to the smaller of that and
  // the vector's size, so a short pixel vector is never read past its end.
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(picture.width) *
                            static_cast<std::size_t>(picture.height);
  std::vector<std::uint8_t>& body = c.services.state.scratch;
  body.clear();
  persist::write_layer_body(
      body, picture.width, picture.height,
      std::span(picture.pixels).first(std::min(bytes, picture.pixels.size())));
  if (!persist::append_item(block, persist::ItemKind::kLayer, 0, body, *c.services.codecs))
    return compress_failed(c, block);
  return Step::kNext;
}

Step build_block(Call& c) {
  const vm::ValueSlots& s = c.in.slots();
  // The number was range-checked against kFirstBlock..kLastBlock by cmd_save_data before this
  // call.
  const auto number = static_cast<std::int32_t>(s.integer(kBlock));
  std::vector<std::uint8_t>& block = c.services.state.block(number);
  // A block that still holds data was built earlier and has not been written out yet; building it
  // again is refused.
  if (!block.empty()) {
    c.in.messages().show_message_args_at(msg::kBlockAlreadyBuilt, true,
                                         c.in.command_name(qbn::kSlotSaveData),
                                         keyword_name(c.in, qbn::kSlotSaveData, kBlock), number);
    return Step::kError;
  }
  std::uint8_t kind = 0;
  vm::ValueType type = vm::ValueType::kNone;
  // Every switch is scanned and the last one given wins, so giving keywords 6 and 14 builds kind 1
  // of type 3.
  for (std::size_t k = kFirstSwitch; k <= kLastSwitch; ++k) {
    if (!s.given(k)) continue;
    kind = static_cast<std::uint8_t>((k - kFirstSwitch) % 4 + 1);
    type = static_cast<vm::ValueType>((k - kFirstSwitch) / 4 + 1);
  }
  // A group switch takes precedence over a layer, and a layer over a variable. With none of them
  // nothing is built and the block stays empty.
  if (type != vm::ValueType::kNone) return build_group(c, block, kind, type);
  if (c.layer != nullptr) return build_layer(c, block);
  if (s.given(kVariable)) return build_variable(c, block);
  return Step::kNext;
}

Step write_to_slot(Call& c, std::int64_t slot) {
  persist::SaveState& state = c.services.state;
  // The slot number was range-checked by cmd_save_data. The built blocks become a fresh image that
  // replaces what the slot held, and they are then cleared so that the next SAVE_DATA starts
  // empty.
  state.slots[static_cast<std::size_t>(slot)] =
      persist::new_save_image(state.blocks, persist::kLastSlotBlock);
  state.clear_blocks();
  return Step::kNext;
}

Step report_write_failure(Call& c, const std::string& path, int error) {
  c.in.messages().show_message_args_at(
      msg::kSaveFileCannotWrite, true, c.in.command_name(qbn::kSlotSaveData),
      platform::native_to_engine(path), error, platform::error_text(error));
  return Step::kError;
}

Step write_to_file(Call& c) {
  const std::optional<std::string> name = save_file_name(c.in, kFile);
  if (!name) return Step::kError;
  persist::SaveState& state = c.services.state;
  // Save data are the player's own: folders made for them are private.
  platform::make_directories(c.services.save_folder, 0700);
  const std::string path = save_file_path(c.services, *name);
  // An existing file is read so the new blocks merge into it, and a missing file starts a new
  // image. Any other read failure is reported as a write failure before anything is written.
  platform::ReadResult existing = platform::read_file(path);
  persist::MergedImage merged;
  if (existing.status == platform::ReadStatus::kNotFound) {
    merged.image = persist::new_save_image(state.blocks);
  } else if (existing.status == platform::ReadStatus::kOk) {
    merged = persist::merge_save_image(existing.bytes, state.blocks);
  } else {
    return report_write_failure(c, path, existing.error);
  }
  // Every fault returns before the write and before clear_blocks, so the file is untouched and the
  // built blocks stay in the state.
  switch (merged.fault) {
    case persist::SaveFault::kNone:
      break;
    case persist::SaveFault::kBadVersion:
      c.in.messages().show_message_at(msg::kWrongSaveVersion, true);
      return Step::kError;
    case persist::SaveFault::kBadBlockNumber:
      c.in.messages().message_box("", texts::kBadDno, merged.bad_number);
      return Step::kError;
    case persist::SaveFault::kTooLarge:
      c.in.messages().message_box("", texts::kNoMemory);
      return Step::kError;
    default:
      c.in.messages().show_message_at(msg::kNotSaveFile, true);
      return Step::kError;
  }
  int error = 0;
  const bool written = platform::write_file_atomic(path, merged.image, error);
  // files_written runs whether or not the write succeeded. The blocks are cleared only after a
  // successful write, so a failed write keeps them.
  if (c.services.files_written) c.services.files_written();
  if (!written) return report_write_failure(c, path, error);
  state.clear_blocks();
  return Step::kNext;
}

}  // namespace

// The steps run in a fixed order: resolve the layer, check the slot, build the block, then write
// everything to a slot or else to a file. When both slot and file are given, only the slot is
// written.
Step cmd_save_data(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  SaveServices* services = save_services(in);
  if (services == nullptr) return Step::kNext;
  Call c{in, *services};
  const vm::ValueSlots& s = in.slots();
  if (s.given(kLayer)) {
    const auto target = layer_target(in, kLayer, kLayerNumber);
    if (!target) return Step::kError;
    const image::ObjectNode* node = find_target(in, *target);
    if (node == nullptr || node->layer == nullptr) {
      // While the interpreter is quitting, a missing layer is not reported, but the command still
      // fails.
      if (!in.quitting()) report_missing_layer(in, qbn::kSlotSaveData, target->written);
      return Step::kError;
    }
    c.layer = node->layer;
  }
  if (s.given(kSlot)) {
    // Slot 99999 is not a memory slot. It builds a snapshot of every memory slot into the snapshot
    // block and ends the command there, so block and file keywords are ignored.
    if (s.integer(kSlot) == kSnapshotSlot) {
      persist::SaveState& state = services->state;
      if (!persist::build_snapshot(state.slots, *services->codecs,
                                   state.block(persist::kSnapshotBlock)))
        return compress_failed(c, state.block(persist::kSnapshotBlock));
      return Step::kNext;
    }
    if (!check_range(in, qbn::kSlotSaveData, kSlot, 0, persist::kMemorySlots - 1))
      return Step::kError;
  }
  // A block given with neither a slot nor a file is only built. It stays among the state's blocks
  // until a later write to a slot or a file takes it along.
  if (s.given(kBlock)) {
    if (!check_range(in, qbn::kSlotSaveData, kBlock, persist::kFirstBlock, persist::kLastBlock))
      return Step::kError;
    if (const Step built = build_block(c); built != Step::kNext) return built;
  }
  if (s.given(kSlot)) return write_to_slot(c, s.integer(kSlot));
  if (s.given(kFile)) return write_to_file(c);
  return Step::kNext;
}

}  // namespace mireta::commands
