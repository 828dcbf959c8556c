// IMAGE_EFFECT: finds the source and creates missing further layers, works
// out the area and values, then performs the first operation keyword given,
// testing them in the command's fixed order.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "commands/layer_command_support.h"
#include "display/resize_filters.h"
#include "display/worker_pool.h"
#include "image/layer_operations.h"
#include "image/object_trees.h"
#include "text/fonts.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace image_effect {
namespace {

// Value-slot indices of IMAGE_EFFECT's keywords; indices 1-3 and 5-7 name and number the further
// layers D1-D3.
enum Keyword : std::size_t {
  kSource = 0,
  kSourceNumber = 4,
  kValue = 9,
  kValue2 = 10,
  kText = 11,
  kX0 = 12,
  kY0 = 13,
  kX1 = 14,
  kY1 = 15,
  kWidth = 16,
  kHeight = 17,
  kSourceX0 = 18,
  kSourceY0 = 19,
  kSourceX1 = 20,
  kSourceY1 = 21,
  kWidth100 = 22,
  kHeight100 = 23,
  kNearest = 24,
  kBilinear = 25,
  kBicubic = 26,
  kSupersampled = 27,
  kLanczos = 28,
  kRotate = 29,
  kSaturation = 31,
  kColourShift = 32,
  kSepia = 33,
  kDrawOver = 34,
  kDrawFaded = 35,
  kCrossfade = 36,
  kMaskTransition = 37,
  kCutDifference = 38,
  kCutEqual = 39,
  kTrim = 40,
  kCanvas = 41,
  kBrightness = 42,
  kThreshold = 43,
  kFlip = 44,
  kMirror = 45,
  kMosaic = 46,
  kBoxBlur = 47,
  kBlurRows = 48,
  kBlurColumns = 49,
  kBoxBlurSums = 50,
  kSoftShadow = 51,
  kSoftShadowSums = 52,
  kScatter = 53,
  kWaveRows = 54,
  kWaveColumns = 55,
  kWaveBoth = 56,
  kNegative = 57,
  kFillColour = 58,
  kFillAlpha = 59,
  kFillColourAlpha = 60,
  kSwirl = 61,
  kFontSlot = 62,
  kDrawText = 63,
  kCopyAll = 64,
  kCopy = 65,
  kSwap = 66,
  kSwapAll = 67,
  kGpuBuild = 68,
  kGpuRender = 69,
};

// Further layer i is named by kDestinationNames[i] or numbered by kDestinationNumbers[i], e.g. D2
// by keyword 2 or 6.
constexpr std::array<std::size_t, 3> kDestinationNames = {1, 2, 3};
constexpr std::array<std::size_t, 3> kDestinationNumbers = {5, 6, 7};

// Selects the routine that perform hands a row to.
enum class Op : std::uint8_t {
  kResize,
  kRotate,
  kEffect,
  kText,
  kDrawOver,
  kDrawFaded,
  kCrossfade,
  kMaskTransition,
  kCutDifference,
  kCutEqual,
  kTrim,
  kCanvas,
  kCopy,
  kSwap,
  kGpuBuild,
  kGpuRender,
};

// A limit of kNoLimit turns off the check on the value keyword.
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

struct Row {
  std::size_t keyword;
  Op op;
  EffectCode code = EffectCode::kCopy;
  FillKind fill = FillKind::kNone;
  // Checked against keyword 9 read as unsigned 32 bits, so a negative value fails every limited
  // row.
  std::uint32_t limit = kNoLimit;
  std::uint32_t with_area = 0;     // message when an area keyword is given
  std::uint32_t without_dest = 0;  // message when D1 is missing
};

// The order in which the operation keywords are tested; the first given wins.
constexpr Row kRows[] = {
    {kNearest, Op::kResize},
    {kBilinear, Op::kResize},
    {kBicubic, Op::kResize},
    {kSupersampled, Op::kResize},
    {kLanczos, Op::kResize},
    {kRotate, Op::kRotate, EffectCode::kCopy, FillKind::kNone, kNoLimit, msg::kRotateWithArea},
    {kSaturation, Op::kEffect, EffectCode::kSaturation, FillKind::kNone, 256},
    {kColourShift, Op::kEffect, EffectCode::kColourShift, FillKind::kNone, 0xFFFFFF},
    {kSepia, Op::kEffect, EffectCode::kSepia, FillKind::kNone, 0xFFFFFF},
    {kBrightness, Op::kEffect, EffectCode::kBrightness, FillKind::kNone, 256},
    {kThreshold, Op::kEffect, EffectCode::kThreshold, FillKind::kNone, 256},
    {kFlip, Op::kEffect, EffectCode::kFlip, FillKind::kNone, 1},
    {kMirror, Op::kEffect, EffectCode::kMirror, FillKind::kNone, 1},
    {kMosaic, Op::kEffect, EffectCode::kMosaic, FillKind::kNone, 256, msg::kMosaicWithArea},
    {kBoxBlur, Op::kEffect, EffectCode::kBoxBlur, FillKind::kNone, 256},
    {kBlurRows, Op::kEffect, EffectCode::kBlurRows, FillKind::kNone, 256},
    {kBlurColumns, Op::kEffect, EffectCode::kBlurColumns, FillKind::kNone, 256},
    {kSoftShadow, Op::kEffect, EffectCode::kSoftShadow, FillKind::kNone, 256},
    {kSoftShadowSums, Op::kEffect, EffectCode::kSoftShadowSums, FillKind::kNone, 256},
    {kBoxBlurSums, Op::kEffect, EffectCode::kBoxBlurSums, FillKind::kNone, 256},
    {kScatter, Op::kEffect, EffectCode::kScatter, FillKind::kNone, 256, msg::kScatterWithArea},
    {kWaveRows, Op::kEffect, EffectCode::kWaveRows},
    {kWaveColumns, Op::kEffect, EffectCode::kWaveColumns},
    {kWaveBoth, Op::kEffect, EffectCode::kWaveBoth},
    {kSwirl, Op::kEffect, EffectCode::kSwirl},
    {kNegative, Op::kEffect, EffectCode::kNegative, FillKind::kNone, 1},
    {kFillColour, Op::kEffect, EffectCode::kFill, FillKind::kOpaqueColour},
    {kFillAlpha, Op::kEffect, EffectCode::kFill, FillKind::kAlpha},
    {kFillColourAlpha, Op::kEffect, EffectCode::kFill, FillKind::kColourAlpha},
    {kFontSlot, Op::kText},
    {kDrawOver, Op::kDrawOver, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kDrawFaded, Op::kDrawFaded, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kCrossfade, Op::kCrossfade, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kMaskTransition, Op::kMaskTransition, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kCutDifference, Op::kCutDifference, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kCutEqual, Op::kCutEqual, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0,
     msg::kDrawWithoutLayer},
    {kTrim, Op::kTrim, EffectCode::kCopy, FillKind::kNone, 15},
    {kCanvas, Op::kCanvas},
    {kCopyAll, Op::kEffect, EffectCode::kCopyWithProperties, FillKind::kNone, kNoLimit, 0,
     msg::kCopyWithoutLayer},
    {kCopy, Op::kEffect, EffectCode::kCopy, FillKind::kNone, kNoLimit, 0, msg::kCopyWithoutLayer},
    {kSwap, Op::kSwap, EffectCode::kCopy, FillKind::kNone, kNoLimit, msg::kSwapWithArea,
     msg::kSwapWithoutLayer},
    {kSwapAll, Op::kSwap, EffectCode::kCopy, FillKind::kNone, kNoLimit, msg::kSwapWithArea,
     msg::kSwapWithoutLayer},
    {kGpuBuild, Op::kGpuBuild},
    {kGpuRender, Op::kGpuRender},
};

// Per-command state: cmd_image_effect fills in the source, the further layers, the two values and
// then the area, and the runners read it.
struct Call {
  vm::Interpreter& in;
  const vm::ValueSlots& s;
  ImageCommandServices* services;
  ObjectNode* src = nullptr;
  std::array<ObjectNode*, 3> dest{};
  // v holds keyword 9's value and p holds keyword 10's.
  std::int64_t v = 0, p = 0;
  // As the script gave them (defaults filled in), and clamped to S.
  Rect64 raw;
  // area is raw clamped into the source and narrowed to 32 bits; area_empty is set when it is
  // inverted or the source has no width or height.
  EffectArea area;
  bool area_empty = false;
  // The resize rectangle and output size, all in hundredths of a pixel.
  display::ResizeGeometry geometry;

  bool given(std::size_t k) const { return s.given(k); }
  Layer& source() const { return *src->layer; }
  Messages& messages() const { return in.messages(); }
  std::string_view name() const { return in.command_name(qbn::kSlotImageEffect); }
};

// Shows the message with the command and keyword k, and always yields an error step.
vm::Step report(Call& c, std::uint32_t number, std::size_t k) {
  c.messages().show_message_args_at(number, true, c.name(),
                                    keyword_name(c.in, qbn::kSlotImageEffect, k));
  return vm::Step::kError;
}

// Status 0 continues; any other status is an error step.
vm::Step result(int status) {
  return status == 0 ? vm::Step::kNext : vm::Step::kError;
}

bool any_area_keyword(const Call& c) {
  return c.given(kX0) || c.given(kY0) || c.given(kX1) || c.given(kY1);
}

// A layer set as the source is recomposed first, so that its pixels are current.
bool recompose_source(Call& c) {
  // Leaves are used as they are. For a 640x480 set the whole layer, rectangle 0,0 to 639,479, is
  // marked for a full refresh, and pending properties are applied across the display tree before
  // the set is composed.
  if (!c.src->is_group) return true;
  Layer& l = c.source();
  l.full_refresh = 1;
  l.dirty = 1;
  l.dirty_rect = {0, 0, std::int64_t{l.width()} - 1, std::int64_t{l.height()} - 1};
  apply_pending_properties(c.in.trees().display.top.first_child, LayerHooks{});
  // Without the hook only the marking is done, and the command goes on.
  if (c.services != nullptr && c.services->compose_layer_set)
    return c.services->compose_layer_set(*c.src) == 0;
  return true;
}

// Finds (or creates as a leaf with key 1) each further layer; false after a message.
bool find_destinations(Call& c) {
  // count is one past the index of the highest given name keyword, e.g. only keyword 3 gives 3, so
  // D1 and D2 are looked up through layer_target as well.
  std::size_t count = 0;
  for (std::size_t i = 0; i < kDestinationNames.size(); ++i)
    if (c.given(kDestinationNames[i])) count = i + 1;
  for (std::size_t i = 0; i < count; ++i) {
    auto target = layer_target(c.in, kDestinationNames[i], kDestinationNumbers[i]);
    if (!target) return false;
    // A layer set can never be a further layer.
    if (target->is_group) {
      c.messages().show_message_args_at(msg::kDestinationIsLayerSet, true, c.name(),
                                        target->resolved);
      return false;
    }
    ObjectTree& display = c.in.trees().display;
    ObjectNode* node = find_node(display.top, target->resolved, NodeKind::kLeaf, c.messages());
    if (node == nullptr) {
      // If the search made the interpreter quit, no layer is created.
      if (c.in.quitting()) return false;
      node = create_node(display.top, target->resolved, false, 1, c.messages());
      if (node == nullptr) return false;
    }
    // Each further layer gets a layer if it has none and is marked dirty before any operation
    // runs, even one that later fails.
    if (node->layer == nullptr) new_layer(*node);
    mark_dirty(*node);
    c.dest[i] = node;
  }
  return true;
}

void compute_area(Call& c) {
  // Unset corners default to the whole source, 0,0 to w-1,h-1.
  const std::int64_t w = c.source().width(), h = c.source().height();
  c.raw = {c.given(kX0) ? c.s.integer(kX0) : 0, c.given(kY0) ? c.s.integer(kY0) : 0,
           c.given(kX1) ? c.s.integer(kX1) : w - 1, c.given(kY1) ? c.s.integer(kY1) : h - 1};
  // Example with w 100: X0 -5 and X1 150 give 0..99; X0 120 and X1 50 give 99..50, which is empty.
  // With w 0 the bounds become 0 and -1, also empty.
  const std::int64_t x0 = std::clamp<std::int64_t>(c.raw.x0, 0, std::max<std::int64_t>(w - 1, 0));
  const std::int64_t y0 = std::clamp<std::int64_t>(c.raw.y0, 0, std::max<std::int64_t>(h - 1, 0));
  const std::int64_t x1 = std::min(w - 1, std::max<std::int64_t>(c.raw.x1, 0));
  const std::int64_t y1 = std::min(h - 1, std::max<std::int64_t>(c.raw.y1, 0));
  c.area = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
  c.area_empty = x1 < x0 || y1 < y0 || w <= 0 || h <= 0;
  auto hundredths = [&c](std::size_t k, std::int64_t fallback) {
    return c.given(k) ? c.s.integer(k) : fallback;
  };
  // Products of script values wrap rather than overflow; the resize keeps
  // its rectangle in range.
  auto times100 = [](std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) * 100u);
  };
  // Source corners in hundredths come from keywords 18-21 when given, else from the unclamped
  // corners times 100, e.g. X0 3 gives 300.
  c.geometry.x0 = hundredths(kSourceX0, times100(c.raw.x0));
  c.geometry.y0 = hundredths(kSourceY0, times100(c.raw.y0));
  c.geometry.x1 = hundredths(kSourceX1, times100(c.raw.x1));
  c.geometry.y1 = hundredths(kSourceY1, times100(c.raw.y1));
  // Output width comes from keyword 22, else keyword 16 times 100, else 0, which run_resize
  // rejects.
  c.geometry.out_w100 = hundredths(kWidth100, c.given(kWidth) ? times100(c.s.integer(kWidth)) : 0);
  c.geometry.out_h100 =
      hundredths(kHeight100, c.given(kHeight) ? times100(c.s.integer(kHeight)) : 0);
}

// A layer with no size, or with a buffer shorter than its size needs, is treated as having nothing
// to work on.
bool has_pixels(const Layer& l) {
  return l.width() > 0 && l.height() > 0 &&
         l.image.pixels.size() >= pixel_buffer_size(l.width(), l.height());
}

vm::Step run_effect(Call& c, const Row& row) {
  ObjectNode* dst = c.dest[0];
  // An empty area or a source without pixels does nothing and still succeeds.
  if (c.area_empty || !has_pixels(c.source())) return vm::Step::kNext;
  std::mt19937& random = c.in.random();
  // The swirl table in the services is kept between calls; without services a table that lives
  // only for this call is used.
  EffectContext context{c.services != nullptr ? &c.services->swirl : nullptr, &random};
  SwirlTable local_swirl;
  if (context.swirl == nullptr) context.swirl = &local_swirl;
  // Both values are narrowed to 32 bits here, and D1 is passed as found, which can be null.
  const EffectValues e{row.code, static_cast<std::int32_t>(c.v), static_cast<std::int32_t>(c.p),
                       row.fill};
  return result(apply_effect(e, *c.src, dst, c.area, context, c.messages()));
}

vm::Step run_resize(Call& c, const Row& row) {
  // Sizes are whole pixels, e.g. 12345 hundredths gives 123. The message shows the pixel keyword's
  // value unless only the hundredths keyword was given, e.g. keyword 22 alone at 50 shows 0.
  const std::int64_t w = c.geometry.out_w100 / 100, h = c.geometry.out_h100 / 100;
  const std::int64_t sizes[2] = {w, h};
  const std::size_t named[2] = {kWidth, kHeight};
  const std::size_t in_hundredths[2] = {kWidth100, kHeight100};
  for (std::size_t i = 0; i < 2; ++i) {
    if (sizes[i] >= 1 && sizes[i] <= kMaxImageSide) continue;
    const std::int64_t shown =
        c.given(named[i]) || !c.given(in_hundredths[i]) ? c.s.integer(named[i]) : sizes[i];
    c.messages().show_message_args_at(msg::kArgumentOutOfRange, true, c.name(),
                                      keyword_name(c.in, qbn::kSlotImageEffect, named[i]), shown, 1,
                                      kMaxImageSide);
    return vm::Step::kError;
  }
  // Sizes are checked before the source's pixels, so a bad size on an empty source is still
  // reported.
  if (!has_pixels(c.source())) return vm::Step::kNext;
  // Nearest is mode 10; bilinear, bicubic, supersampled and Lanczos start at 20, 30, 40 and 50 and
  // add the keyword's own value clamped to -100..100, e.g. bicubic with 5 gives 35.
  int mode = 10;
  if (row.keyword != kNearest) {
    const std::int64_t base = 20 + 10 * static_cast<std::int64_t>(row.keyword - kBilinear);
    mode = static_cast<int>(base + std::clamp<std::int64_t>(c.s.integer(row.keyword), -100, 100));
  }
  display::WorkerPool* pool =
      c.services != nullptr && c.services->workers ? c.services->workers() : nullptr;
  return result(display::resize_layer(*c.src, c.dest[0], c.geometry, mode, pool, c.messages()));
}

vm::Step run_rotate(Call& c) {
  // The keyword's value clamped to -1000..1000, plus 10, gives the mode, e.g. 0 gives 10; v is
  // passed on as the rotation amount.
  const std::int64_t mode = std::clamp<std::int64_t>(c.s.integer(kRotate), -1000, 1000) + 10;
  return result(rotate_layer(*c.src, c.dest[0], c.v, static_cast<int>(mode), c.messages()));
}

const PixelRoutines& routines(const Call& c) {
  return c.services != nullptr && c.services->routines != nullptr ? *c.services->routines
                                                                  : plain_routines();
}

// Keyword 62 picks the text font slot, 63 draws keyword 11's text into S.
// -1: drawing was asked for without a text.
int draw_text(Call& c) {
  // The slot choice is kept in the services for later calls; a slot outside 0 to kFontSlotCount -
  // 1 becomes 0.
  if (c.given(kFontSlot) && c.services != nullptr) {
    const std::int64_t slot = c.s.integer(kFontSlot);
    c.services->image_text_slot =
        slot >= 0 && slot < static_cast<std::int64_t>(text::kFontSlotCount)
            ? static_cast<std::size_t>(slot)
            : 0;
  }
  if (!c.given(kDrawText)) return 0;
  // A draw request without text returns -1, and perform ends the command with an error.
  if (!c.given(kText)) return -1;
  // Without fonts, or with an empty area, nothing is drawn and the command continues.
  if (c.services == nullptr || c.services->fonts == nullptr || c.area_empty) return 0;
  text::Fonts& fonts = *c.services->fonts;
  const std::size_t slot_number = c.services->image_text_slot;
  // The fonts' current slot is switched only while drawing and then put back.
  const std::size_t previous = fonts.current_slot();
  fonts.set_current_slot(slot_number);
  const text::FontSlot& slot = fonts.slot(slot_number);
  const std::string_view text = c.s.text(kText);
  // Glyphs are drawn into the source itself along row area.y0, each one moving the pen right by
  // the width draw_glyph returns; v sets the edge.
  std::int64_t x = c.area.x0;
  const std::int32_t edge = static_cast<std::int32_t>(c.v);
  // Drawing stops at a zero byte or at the end of the text; each character is one or two bytes, as
  // char_length decides.
  for (std::size_t i = 0; i < text.size() && text[i] != '\0';) {
    // A lead byte with nothing after it is not a character.
    if (sjis::is_lead_byte(static_cast<std::uint8_t>(text[i])) && i + 1 >= text.size()) break;
    const std::size_t length = sjis::char_length(text, i);
    x +=
        fonts.draw_glyph(text.substr(i, length), slot.style, slot.bold, edge, x, c.area.y0, *c.src);
    i += length;
  }
  fonts.set_current_slot(previous);
  return 0;
}

vm::Step run_layer_operation(Call& c, const Row& row) {
  // Operations take the unclamped X0 and Y0 as the position.
  const std::int64_t x = c.raw.x0, y = c.raw.y0;
  ObjectNode* d1 = c.dest[0];
  ObjectNode* d2 = c.dest[1];
  ObjectNode* d3 = c.dest[2];
  const PixelRoutines& pr = routines(c);
  switch (row.op) {
    case Op::kDrawOver:
      draw_over(pr, c.source(), *d1->layer, x, y);
      break;
    case Op::kDrawFaded:
      draw_over_faded(pr, c.source(), *d1->layer, x, y);
      break;
    case Op::kCrossfade:
      // Without D2 a crossfade does nothing and still succeeds; the mask transition needs both D2
      // and D3.
      if (d2 != nullptr) crossfade_layers(pr, c.source(), *d1->layer, *d2->layer, x, y, c.v);
      break;
    case Op::kMaskTransition:
      if (d2 != nullptr && d3 != nullptr)
        mask_transition(c.source(), *d1->layer, *d2->layer, *d3->layer, x, y, c.v, c.p);
      break;
    case Op::kCutDifference:
      cut_out_difference(c.source(), *d1->layer, x, y);
      break;
    case Op::kCutEqual:
      cut_out_equal(c.source(), *d1->layer, x, y);
      break;
    case Op::kTrim:
      // v is at most 15 here, since the table's limit was checked.
      return result(trim_layer(*c.src, d1, static_cast<std::uint32_t>(c.v), c.messages()));
    case Op::kCanvas:
      // The canvas takes the unclamped corners in the order x0, x1, y0, y1.
      return result(
          extend_canvas(*c.src, d1, c.raw.x0, c.raw.x1, c.raw.y0, c.raw.y1, c.messages()));
    case Op::kSwap:
      // Swap mode 2 for the swap-all keyword, 1 otherwise.
      swap_layers(*c.src, *d1, row.keyword == kSwapAll ? 2 : 1);
      break;
    case Op::kGpuBuild:
    case Op::kGpuRender:
      // Without a GPU device there are no textures to build or render into.
      break;
    default:
      break;
  }
  return vm::Step::kNext;
}

vm::Step perform(Call& c) {
  // Rows are tested in table order and the first given operation returns, so with both mirror and
  // copy only mirror runs. The text row is not a choice: draw_text runs whenever the loop reaches
  // it, so text is drawn only when no earlier operation was given.
  for (const Row& row : kRows) {
    if (row.op == Op::kText) {
      if (draw_text(c) != 0) return vm::Step::kError;
      continue;
    }
    if (!c.given(row.keyword)) continue;
    // Example: v -1 reads as 4294967295, above a limit of 256, and is reported.
    if (row.limit != kNoLimit && static_cast<std::uint32_t>(c.v) > row.limit) {
      c.messages().show_message_args_at(msg::kArgumentOutOfRange, true, c.name(),
                                        keyword_name(c.in, qbn::kSlotImageEffect, kValue), c.v, 0,
                                        static_cast<std::int64_t>(row.limit));
      return vm::Step::kError;
    }
    // The checks run in this order: value limit, area keywords, then D1.
    if (row.with_area != 0 && any_area_keyword(c)) return report(c, row.with_area, row.keyword);
    if (row.without_dest != 0 && c.dest[0] == nullptr)
      return report(c, row.without_dest, row.keyword);
    // Counted before the operation runs, so a failing operation still counts.
    if (c.services != nullptr) ++c.services->display_changes;
    switch (row.op) {
      case Op::kResize:
        return run_resize(c, row);
      case Op::kRotate:
        return run_rotate(c);
      case Op::kEffect:
        return run_effect(c, row);
      default:
        return run_layer_operation(c, row);
    }
  }
  // Reached only when no operation ran, so a font slot chosen with keyword 62 carries into the
  // next call only from a call that also performed an operation.
  if (c.services != nullptr) c.services->image_text_slot = 0;
  return vm::Step::kNext;
}

}  // namespace
}  // namespace image_effect

vm::Step cmd_image_effect(vm::Interpreter& in) {
  using namespace image_effect;
  // The source must be found and recomposed before the further layers are created, and the area
  // needs the source's size, so the steps stay in this order.
  if (!in.decode_arguments()) return vm::Step::kError;
  auto target = layer_target(in, kSource, kSourceNumber);
  if (!target) return vm::Step::kError;
  Call c{in, in.slots(), services(in)};
  c.src = find_target(in, *target);
  // A missing source ends quietly unless the interpreter is quitting; a node without a layer also
  // does nothing.
  if (c.src == nullptr) return in.quitting() ? vm::Step::kError : vm::Step::kNext;
  if (c.src->layer == nullptr) return vm::Step::kNext;
  if (!recompose_source(c) || !find_destinations(c)) return vm::Step::kError;
  c.v = c.s.integer(kValue);
  c.p = c.s.integer(kValue2);
  compute_area(c);
  return perform(c);
}

}  // namespace mireta::commands
