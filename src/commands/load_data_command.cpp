// LOAD_DATA: takes one data block out of a save file or a memory slot into
// a variable, an element, the variables of a group, or a layer. Everything a
// block holds is checked before any variable or layer changes.
#include <algorithm>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "commands/save_command_support.h"
#include "commands/save_commands.h"
#include "image/layer.h"
#include "image/pixel_image.h"
#include "persist/save_texts.h"
#include "platform/files.h"
#include "vm/interpreter.h"

namespace mireta::commands {

namespace texts = persist::save_texts;
using vm::Step;
namespace {

using namespace data_keywords;

// Context of one LOAD_DATA run, passed to every helper. source_image fills from_slot and path;
// layer is set only when a LAYER target resolved to a node with a layer, and that choice later
// sends the body to load_layer rather than load_variable.
struct Call {
  vm::Interpreter& in;
  SaveServices& services;
  std::int32_t number = 0;  // the block
  // Set only by source_image. It makes report_item_fault show the sizes and block number, and it
  // keeps the snapshot block from being treated specially.
  bool from_slot = false;
  std::string path;  // engine form, for the tampered-file warning
  image::ObjectNode* layer = nullptr;
};

// Checked values waiting to be stored into one variable or element.
struct Restore {
  std::uint32_t variable = 0;
  std::optional<std::uint64_t> element;  // none: the whole variable
  vm::ValueType type = vm::ValueType::kNone;
  // prepare fills only the vector that matches `type`. apply walks all three, so the two empty
  // ones write nothing.
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;
};

// Shows the numbered message and returns kError, so callers can write `return fail(...)` in one
// line.
Step fail(Call& c, std::uint32_t number) {
  c.in.messages().show_message_at(number, true);
  return Step::kError;
}

// The command that declares variables of `type`, for kBlockTypeMismatch.
qbn::CommandSlot declaring_command(vm::ValueType type) {
  // Any type other than real or text, integer included, maps to the integer declare command.
  switch (type) {
    case vm::ValueType::kReal:
      return qbn::kSlotRealDeclare;
    case vm::ValueType::kText:
      return qbn::kSlotStrDeclare;
    default:
      return qbn::kSlotIntDeclare;
  }
}

// Turns a body-decoding fault into its message; every fault not listed here is reported as damaged
// data. Each path returns kError.
Step report_item_fault(Call& c, persist::ItemFault fault, std::span<const std::uint8_t> item) {
  switch (fault) {
    case persist::ItemFault::kTooLarge:
      if (c.from_slot) {
        // The header supplies the compressed and uncompressed sizes that the slot message shows
        // next to the block number.
        const auto h = persist::read_item_header(item);
        c.in.messages().message_box("", texts::kLoadNoMemorySlot, c.number, h->compressed,
                                    h->uncompressed);
      } else {
        c.in.messages().message_box("", texts::kLoadNoMemory);
      }
      return Step::kError;
    case persist::ItemFault::kBlockUncompress:
      c.in.messages().message_box("", texts::kBlockUncompressError);
      return Step::kError;
    case persist::ItemFault::kZlibUncompress:
      c.in.messages().message_box("", texts::kZlibUncompressError);
      return Step::kError;
    default:
      return fail(c, msg::kDamagedData);
  }
}

// Checks a variable body against its target and decodes it into `r`.
Step prepare(Call& c, std::span<const std::uint8_t> body, Restore& r) {
  // r.variable must already be a valid script variable; load_group checks this with is_target, and
  // load_variable with check_script_variable.
  const vm::Variable& target = c.in.variables()[r.variable];
  const std::optional<persist::VariableBody> v = persist::parse_variable_body(body);
  // Only stored types 1 to 3 are accepted. Anything else, 0 included, counts as damaged data
  // before any comparison is made.
  if (!v || v->type < 1 || v->type > 3) return fail(c, msg::kDamagedData);
  r.type = static_cast<vm::ValueType>(v->type);
  // The stored type must equal the variable's declared type. For example, a real block loaded into
  // an integer variable names LOAD_DATA and the integer declare command.
  if (v->type != target.value_type) {
    c.in.messages().show_message_args_at(
        msg::kBlockTypeMismatch, true, c.in.command_name(qbn::kSlotLoadData),
        c.in.command_name(declaring_command(static_cast<vm::ValueType>(target.value_type))));
    return Step::kError;
  }
  // The size cap is checked before any decoding, so an oversized body is never parsed.
  if (v->data.size() > persist::kMaxVariableData) return fail(c, msg::kBlockDataTooLarge);
  std::size_t count = 1;
  // An element target takes only a scalar block (0 dimensions) and one value. A whole-variable
  // target needs the same dimension count and every size to match: dims {10,5} against a block of
  // {5,10} fails on the sizes, and count becomes the variable's element_count.
  if (r.element) {
    if (v->dimension_count != 0) return fail(c, msg::kDimensionCountMismatch);
  } else {
    if (v->dimension_count != target.dimension_count) return fail(c, msg::kDimensionCountMismatch);
    for (std::uint32_t d = 0; d < v->dimension_count; ++d)
      if (v->dimensions[d] != target.dimensions[d]) return fail(c, msg::kDimensionSizeMismatch);
    count = static_cast<std::size_t>(target.element_count);
  }
  // Exactly `count` values are decoded into the vector of the block's type; any read failure is
  // damaged data.
  switch (r.type) {
    case vm::ValueType::kInteger:
      return persist::read_integers(v->data, count, r.integers) ? Step::kNext
                                                                : fail(c, msg::kDamagedData);
    case vm::ValueType::kReal:
      return persist::read_reals(v->data, count, r.reals) ? Step::kNext
                                                          : fail(c, msg::kDamagedData);
    default:
      switch (persist::read_texts(v->data, count, r.texts)) {
        case persist::TextFault::kNone:
          return Step::kNext;
        // Overlong texts get the save-file warning, which names the path kept in c.path.
        case persist::TextFault::kTooLong:
          c.in.messages().message_box("", texts::kInvalidSave, c.path);
          return Step::kError;
        default:
          return fail(c, msg::kDamagedData);
      }
  }
}

// Stores checked values; out-of-range elements are ignored as everywhere.
bool apply(Call& c, const Restore& r) {
  vm::VariableStore& vars = c.in.variables();
  const std::uint64_t first = r.element.value_or(0);
  bool ok = true;
  for (std::size_t i = 0; i < r.integers.size(); ++i)
    ok = vars.set_integer(r.variable, first + i, r.integers[i]) && ok;
  for (std::size_t i = 0; i < r.reals.size(); ++i)
    ok = vars.set_real(r.variable, first + i, r.reals[i]) && ok;
  for (std::size_t i = 0; i < r.texts.size(); ++i)
    ok = vars.set_text(r.variable, first + i, r.texts[i]) && ok;
  return ok;
}

// A script variable (not a system variable) of the table.
bool is_target(Call& c, std::uint64_t variable) {
  // Accepts indexes in [kFirstScriptVariable, table size), so system variables and numbers past
  // the table are refused.
  return variable >= vm::kFirstScriptVariable && variable < c.in.variables().table().size();
}

// Two passes. Every item is decoded and checked into `restores` before anything is stored, so a
// bad item leaves all variables unchanged. Group blocks are loaded this way even when a LAYER was
// named.
Step load_group(Call& c, std::span<const std::uint8_t> block) {
  const auto items = persist::split_group(block);
  if (!items) return fail(c, msg::kDamagedData);
  std::vector<Restore> restores(items->size());
  // The shared scratch buffer is overwritten by each item; that works because prepare has already
  // copied the values out into restores[i].
  std::vector<std::uint8_t>& body = c.services.state.scratch;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const persist::GroupItem& item = (*items)[i];
    if (!is_target(c, item.number)) return fail(c, msg::kDamagedData);
    const persist::ItemFault fault = persist::read_item_body(item.item, *c.services.codecs, body);
    if (fault != persist::ItemFault::kNone) return report_item_fault(c, fault, item.item);
    restores[i].variable = item.number;
    if (const Step prepared = prepare(c, body, restores[i]); prepared != Step::kNext)
      return prepared;
  }
  // Stores stop at the first variable whose writes fail; variables after it keep their old values.
  for (const Restore& r : restores)
    if (!apply(c, r)) return Step::kError;
  return Step::kWait;  // a group load ends the frame's commands for this task
}

Step load_variable(Call& c, std::span<const std::uint8_t> body) {
  // Validates the VARIABLE argument first, so prepare's lookup gets a script variable.
  if (!check_script_variable(c.in, qbn::kSlotLoadData, kVariable)) return Step::kError;
  const vm::VariableReference& ref = c.in.slots().reference(kVariable);
  Restore r;
  r.variable = ref.variable;
  // Without an element, the whole variable is the target and prepare demands matching dimensions.
  if (!ref.whole) r.element = ref.element;
  if (const Step prepared = prepare(c, body, r); prepared != Step::kNext) return prepared;
  return vm::next_or_error(apply(c, r));
}

Step load_layer(Call& c, std::span<const std::uint8_t> body) {
  const persist::LayerBody b = persist::parse_layer_body(body);
  if (b.fault == persist::LayerFault::kNotLayerImage) return fail(c, msg::kBadLayerImage);
  if (b.fault == persist::LayerFault::kDamaged) return fail(c, msg::kDamagedData);
  // A picture too wide is refused (and reported) by the allocation.
  image::PixelImage picture;
  // Pixels are copied only after the allocation succeeds, so a failed allocation leaves the layer
  // untouched.
  if (!image::allocate_pixels(picture, b.width, b.height, "", c.in.messages())) return Step::kError;
  picture.width = b.width;
  picture.height = b.height;
  std::copy(b.pixels.begin(), b.pixels.end(), picture.pixels.begin());
  // The node keeps its place in the tree; its layer starts again from the
  // defaults with the stored picture (and still knows the window or message
  // text that shows it).
  image::ObjectNode& node = *c.layer;
  // Marked dirty once with the old layer in place and again after the new layer is shared in.
  image::mark_dirty(node);
  auto* fresh = new image::Layer;
  fresh->image = std::move(picture);
  // The new layer starts from defaults but keeps the node's window-root and message-layer roles.
  fresh->is_window_root = node.layer->is_window_root;
  fresh->is_message_layer = node.layer->is_message_layer;
  image::share_layer(node, *fresh);
  --fresh->ref_count;  // share_layer counted the node; `new` counted it already
  image::mark_dirty(node);
  // The frame-timer callback is optional and is called only when it is set.
  if (c.services.reset_frame_timer) c.services.reset_frame_timer();
  return Step::kNext;
}

// The image a load reads: the memory slot's, or the file's read into `file`.
std::optional<std::span<const std::uint8_t>> source_image(Call& c,
                                                          std::vector<std::uint8_t>& file) {
  const vm::ValueSlots& s = c.in.slots();
  if (s.given(kSlot)) {
    if (!check_range(c.in, qbn::kSlotLoadData, kSlot, 0, persist::kMemorySlots - 1))
      return std::nullopt;
    c.from_slot = true;
    return c.services.state.slots[static_cast<std::size_t>(s.integer(kSlot))];
  }
  const std::optional<std::string> name = save_file_name(c.in, kFile);
  if (!name) return std::nullopt;
  const std::string path = save_file_path(c.services, *name);
  // The engine-form path is saved before reading, so later messages such as the overlong-text
  // warning can name the file.
  c.path = platform::native_to_engine(path);
  platform::ReadResult read = platform::read_file(path);
  if (read.status != platform::ReadStatus::kOk) {
    c.in.messages().show_message_args_at(msg::kSaveFileCannotOpen, true,
                                         c.in.command_name(qbn::kSlotLoadData),
                                         keyword_name(c.in, qbn::kSlotLoadData, kFile), *name);
    return std::nullopt;
  }
  // The bytes go into the caller's `file`, so the returned span stays valid while cmd_load_data
  // runs.
  file = std::move(read.bytes);
  return std::span<const std::uint8_t>(file);
}

}  // namespace

// Order: decode arguments, resolve the layer target, check the block range, read the source image,
// find the record, then dispatch by item kind. Every check comes before anything is changed.
Step cmd_load_data(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  SaveServices* services = save_services(in);
  // Without save services the command does nothing and still succeeds.
  if (services == nullptr) return Step::kNext;
  Call c{in, *services};
  const vm::ValueSlots& s = in.slots();
  if (s.given(kLayer)) {
    const auto target = layer_target(in, kLayer, kLayerNumber);
    if (!target) return Step::kError;
    c.layer = find_target(in, *target);
    if (c.layer == nullptr || c.layer->layer == nullptr) {
      // A missing layer is reported only when not quitting; either way the step is kError.
      if (!in.quitting()) report_missing_layer(in, qbn::kSlotLoadData, target->written);
      return Step::kError;
    }
  }
  if (!check_range(in, qbn::kSlotLoadData, kBlock, persist::kFirstBlock, persist::kLastBlock))
    return Step::kError;
  c.number = static_cast<std::int32_t>(s.integer(kBlock));
  // Declared here so the file bytes outlive the span that source_image returns.
  std::vector<std::uint8_t> file;
  const auto image = source_image(c, file);
  if (!image) return Step::kError;
  const persist::RecordLookup record = persist::find_record(*image, c.number);
  switch (record.fault) {
    case persist::SaveFault::kNone:
      break;
    // A missing block shows its message but returns kNext, so the script continues.
    case persist::SaveFault::kNoRecord:
      in.messages().show_message_args_at(msg::kNoSuchBlock, true,
                                         in.command_name(qbn::kSlotLoadData),
                                         keyword_name(in, qbn::kSlotLoadData, kBlock));
      return Step::kNext;
    case persist::SaveFault::kBadVersion:
      return fail(c, msg::kWrongSaveVersion);
    default:
      return fail(c, msg::kNotSaveFile);
  }
  // Read from a file, the snapshot block refills the memory slots instead of a variable or layer.
  // Read from a slot, that number is handled like any other block.
  if (!c.from_slot && c.number == persist::kSnapshotBlock) {
    if (persist::restore_snapshot(record.block, *services->codecs, services->state.slots))
      return Step::kNext;
    in.messages().message_box("", texts::kSnapshotError);
    return Step::kError;
  }
  const persist::ItemHeader header = *persist::read_item_header(record.block);
  if (persist::is_kind(header, persist::ItemKind::kGroup)) return load_group(c, record.block);
  const bool is_layer = persist::is_kind(header, persist::ItemKind::kLayer);
  if (!is_layer && !persist::is_kind(header, persist::ItemKind::kVariable))
    return fail(c, msg::kDamagedData);
  // Block kind and target must agree: variable blocks need no LAYER, and layer blocks need one.
  if (c.layer != nullptr && !is_layer) return fail(c, msg::kVariableBlockIntoLayer);
  if (c.layer == nullptr && is_layer) return fail(c, msg::kLayerBlockIntoVariable);
  // The scratch buffer is the same one load_group uses for its items.
  std::vector<std::uint8_t>& body = services->state.scratch;
  const persist::ItemFault fault = persist::read_item_body(record.block, *services->codecs, body);
  if (fault != persist::ItemFault::kNone) return report_item_fault(c, fault, record.block);
  return c.layer != nullptr ? load_layer(c, body) : load_variable(c, body);
}

// Registers the SAVE_DATA and LOAD_DATA handlers on their command slots.
void install_save_commands(vm::Interpreter& in) {
  in.set_handler(qbn::kSlotSaveData, cmd_save_data);
  in.set_handler(qbn::kSlotLoadData, cmd_load_data);
}

}  // namespace mireta::commands
