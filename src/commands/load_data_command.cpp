// LOAD_DATA: takes one data block out of a save file or a memory slot into
// a variable, an element, the variables of a group, or a layer. Everything a
// block holds is checked before any variable or layer changes.
#include <algorithm>

#include "commands/layer_command_support.h"
#include "commands/save_command_support.h"
#include "commands/save_commands.h"
#include "image/layer.h"
#include "image/pixel_image.h"
#include "persist/save_messages.h"
#include "platform/files.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace load_data;
namespace msg = persist::save_messages;
namespace {

// The commands that declare variables of each value type, for 102120.
constexpr std::uint8_t kSlotIntDeclare = 51;
constexpr std::uint8_t kSlotRealDeclare = 26;
constexpr std::uint8_t kSlotStrDeclare = 90;

struct Call {
  vm::Interpreter& in;
  SaveServices& services;
  std::int32_t number = 0;  // the block
  bool from_slot = false;
  std::string path;  // engine form, for the tampered-file warning
  image::ObjectNode* layer = nullptr;
};

// Checked values waiting to be stored into one variable or element.
struct Restore {
  std::uint32_t variable = 0;
  std::optional<std::uint64_t> element;  // none: the whole variable
  vm::ValueType type = vm::ValueType::kNone;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;
};

int fail(Call& c, std::uint32_t number) {
  c.in.messages().show_message_at(number, true);
  return -1;
}

std::uint8_t declaring_command(vm::ValueType type) {
  switch (type) {
    case vm::ValueType::kReal:
      return kSlotRealDeclare;
    case vm::ValueType::kText:
      return kSlotStrDeclare;
    default:
      return kSlotIntDeclare;
  }
}

int report_item_fault(Call& c, persist::ItemFault fault, std::span<const std::uint8_t> item) {
  switch (fault) {
    case persist::ItemFault::kTooLarge:
      if (c.from_slot) {
        const auto h = persist::read_item_header(item);
        c.in.messages().message_box("", msg::kLoadNoMemorySlot, c.number, h->compressed,
                                    h->uncompressed);
      } else {
        c.in.messages().message_box("", msg::kLoadNoMemory);
      }
      return -1;
    case persist::ItemFault::kBlockUncompress:
      c.in.messages().message_box("", msg::kBlockUncompressError);
      return -1;
    case persist::ItemFault::kZlibUncompress:
      c.in.messages().message_box("", msg::kZlibUncompressError);
      return -1;
    default:
      return fail(c, msg::kMsgDamagedData);
  }
}

// Checks a variable body against its target and decodes it into `r`.
int prepare(Call& c, std::span<const std::uint8_t> body, Restore& r) {
  const vm::Variable& target = c.in.variables()[r.variable];
  const std::optional<persist::VariableBody> v = persist::parse_variable_body(body);
  if (!v || v->type < 1 || v->type > 3) return fail(c, msg::kMsgDamagedData);
  r.type = static_cast<vm::ValueType>(v->type);
  if (v->type != target.value_type) {
    c.in.messages().show_message_args_at(
        msg::kMsgTypeMismatch, true, c.in.command_name(kSlotLoadData),
        c.in.command_name(declaring_command(static_cast<vm::ValueType>(target.value_type))));
    return -1;
  }
  if (v->data.size() > persist::kMaxVariableData) return fail(c, msg::kMsgDataTooLarge);
  std::size_t count = 1;
  if (r.element) {
    if (v->dimension_count != 0) return fail(c, msg::kMsgDimensionCount);
  } else {
    if (v->dimension_count != target.dimension_count) return fail(c, msg::kMsgDimensionCount);
    for (std::uint32_t d = 0; d < v->dimension_count; ++d)
      if (v->dimensions[d] != target.dimensions[d]) return fail(c, msg::kMsgDimensionSize);
    count = static_cast<std::size_t>(target.element_count);
  }
  switch (r.type) {
    case vm::ValueType::kInteger:
      return persist::read_integers(v->data, count, r.integers) ? 0 : fail(c, msg::kMsgDamagedData);
    case vm::ValueType::kReal:
      return persist::read_reals(v->data, count, r.reals) ? 0 : fail(c, msg::kMsgDamagedData);
    default:
      switch (persist::read_texts(v->data, count, r.texts)) {
        case persist::TextFault::kNone:
          return 0;
        case persist::TextFault::kTooLong:
          c.in.messages().message_box("", msg::kInvalidSave, c.path);
          return -1;
        default:
          return fail(c, msg::kMsgDamagedData);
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
  return variable >= vm::kFirstScriptVariable && variable < c.in.variables().table().size();
}

int load_group(Call& c, std::span<const std::uint8_t> block) {
  const auto items = persist::split_group(block);
  if (!items) return fail(c, msg::kMsgDamagedData);
  std::vector<Restore> restores(items->size());
  std::vector<std::uint8_t>& body = c.services.state.scratch;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const persist::GroupItem& item = (*items)[i];
    if (!is_target(c, item.number)) return fail(c, msg::kMsgDamagedData);
    const persist::ItemFault fault = persist::read_item_body(item.item, *c.services.codecs, body);
    if (fault != persist::ItemFault::kNone) return report_item_fault(c, fault, item.item);
    restores[i].variable = item.number;
    if (prepare(c, body, restores[i]) != 0) return -1;
  }
  for (const Restore& r : restores)
    if (!apply(c, r)) return -1;
  return -1;  // a group load ends the frame's commands for this task
}

int load_variable(Call& c, std::span<const std::uint8_t> body) {
  const vm::VariableReference& ref = c.in.slots().reference(kVariable);
  if (!is_target(c, ref.variable)) {
    c.in.messages().show_message_args_at(
        msg::kMsgArgumentRange, true, c.in.command_name(kSlotLoadData),
        keyword_name(c.in, kSlotLoadData, kVariable), std::int64_t{ref.variable},
        std::int64_t{vm::kFirstScriptVariable},
        static_cast<std::int64_t>(c.in.variables().table().size()) - 1);
    return -1;
  }
  Restore r;
  r.variable = ref.variable;
  if (!ref.whole) r.element = ref.element;
  if (prepare(c, body, r) != 0) return -1;
  return apply(c, r) ? 0 : -1;
}

int load_layer(Call& c, std::span<const std::uint8_t> body) {
  const persist::LayerBody b = persist::parse_layer_body(body);
  if (b.fault == persist::LayerFault::kNotLayerImage) return fail(c, msg::kMsgBadLayerImage);
  if (b.fault == persist::LayerFault::kDamaged) return fail(c, msg::kMsgDamagedData);
  // A picture too wide is refused (and reported) by the allocation.
  image::PixelImage picture;
  if (!image::allocate_pixels(picture, b.width, b.height, "", c.in.messages())) return -1;
  picture.width = b.width;
  picture.height = b.height;
  std::copy(b.pixels.begin(), b.pixels.end(), picture.pixels.begin());
  // The node keeps its place in the tree; its layer starts again from the
  // defaults with the stored picture (and still knows the window or message
  // text that shows it).
  image::ObjectNode& node = *c.layer;
  image::mark_dirty(node);
  auto* fresh = new image::Layer;
  fresh->image = std::move(picture);
  fresh->is_window_root = node.layer->is_window_root;
  fresh->is_message_layer = node.layer->is_message_layer;
  image::share_layer(node, *fresh);
  --fresh->ref_count;  // share_layer counted the node; `new` counted it already
  image::mark_dirty(node);
  if (c.services.reset_frame_timer) c.services.reset_frame_timer();
  return 0;
}

// The image a load reads: the memory slot's, or the file's read into `file`.
std::optional<std::span<const std::uint8_t>> source_image(Call& c,
                                                          std::vector<std::uint8_t>& file) {
  const vm::ValueSlots& s = c.in.slots();
  if (s.given(kSlot)) {
    if (!check_range(c.in, kSlotLoadData, kSlot, 0, persist::kMemorySlots - 1)) return std::nullopt;
    c.from_slot = true;
    return c.services.state.slots[static_cast<std::size_t>(s.integer(kSlot))];
  }
  const std::optional<std::string> name = save_file_name(c.in, kFile);
  if (!name) return std::nullopt;
  const std::string path = save_file_path(c.services, *name);
  c.path = platform::native_to_engine(path);
  platform::ReadResult read = platform::read_file(path);
  if (read.status != platform::ReadStatus::kOk) {
    c.in.messages().show_message_args_at(msg::kMsgCannotOpen, true,
                                         c.in.command_name(kSlotLoadData),
                                         keyword_name(c.in, kSlotLoadData, kFile), *name);
    return std::nullopt;
  }
  file = std::move(read.bytes);
  return std::span<const std::uint8_t>(file);
}

}  // namespace

int cmd_load_data(vm::Interpreter& in) {
  if (in.decode_arguments(kSlotLoadData) != 0) return -1;
  SaveServices* services = save_services(in);
  if (services == nullptr) return 0;
  Call c{in, *services};
  const vm::ValueSlots& s = in.slots();
  if (s.given(kLayer)) {
    const auto target = layer_target(in, kLayer, kLayerNumber);
    if (!target) return -1;
    c.layer = find_target(in, *target);
    if (c.layer == nullptr || c.layer->layer == nullptr) {
      if (in.quitting()) return -1;
      return report_missing_layer(in, kSlotLoadData, target->written);
    }
  }
  if (!check_range(in, kSlotLoadData, kBlock, persist::kFirstBlock, persist::kLastBlock)) return -1;
  c.number = static_cast<std::int32_t>(s.integer(kBlock));
  std::vector<std::uint8_t> file;
  const auto image = source_image(c, file);
  if (!image) return -1;
  const persist::RecordLookup record = persist::find_record(*image, c.number);
  switch (record.fault) {
    case persist::SaveFault::kNone:
      break;
    case persist::SaveFault::kNoRecord:
      in.messages().show_message_args_at(msg::kMsgNoRecord, true, in.command_name(kSlotLoadData),
                                         keyword_name(in, kSlotLoadData, kBlock));
      return 0;
    case persist::SaveFault::kBadVersion:
      return fail(c, msg::kMsgBadVersion);
    default:
      return fail(c, msg::kMsgNotSaveFile);
  }
  if (!c.from_slot && c.number == persist::kSnapshotBlock) {
    if (persist::restore_snapshot(record.block, *services->codecs, services->state.slots)) return 0;
    in.messages().message_box("", msg::kSnapshotError);
    return -1;
  }
  const persist::ItemHeader header = *persist::read_item_header(record.block);
  if (persist::is_kind(header, persist::ItemKind::kGroup)) return load_group(c, record.block);
  const bool is_layer = persist::is_kind(header, persist::ItemKind::kLayer);
  if (!is_layer && !persist::is_kind(header, persist::ItemKind::kVariable))
    return fail(c, msg::kMsgDamagedData);
  if (c.layer != nullptr && !is_layer) return fail(c, msg::kMsgVariableIntoLayer);
  if (c.layer == nullptr && is_layer) return fail(c, msg::kMsgLayerIntoVariable);
  std::vector<std::uint8_t>& body = services->state.scratch;
  const persist::ItemFault fault = persist::read_item_body(record.block, *services->codecs, body);
  if (fault != persist::ItemFault::kNone) return report_item_fault(c, fault, record.block);
  return c.layer != nullptr ? load_layer(c, body) : load_variable(c, body);
}

void install_save_commands(vm::Interpreter& in) {
  in.set_handler(kSlotSaveData, cmd_save_data);
  in.set_handler(kSlotLoadData, cmd_load_data);
}

}  // namespace mireta::commands
