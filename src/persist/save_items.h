// The items inside a data block: a 12-byte header (kind, format 1, variable
// number, compressed size cs, uncompressed size us) and cs compressed bytes;
// groups of variable items; the snapshot of every memory slot; and the
// uncompressed bodies of variables and layer pictures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persist/save_codecs.h"
#include "persist/save_format.h"

namespace mireta::persist {

enum class ItemKind : std::uint8_t { kVariable = 0, kLayer = 1, kGroup = 2 };

inline constexpr std::size_t kItemHeaderSize = 12;
// The largest body a load accepts: a layer of 8,192 x 8,192 pixels with its
// 8-byte lead and 1,600-byte layer image (variables are far smaller).
inline constexpr std::uint64_t kMaxItemBody = 4ull * 8192 * 8192 + 8 + 1600;
// Variable data above this many bytes is refused.
inline constexpr std::uint32_t kMaxVariableData = 40000000;
// A stored text longer than this marks the file as tampered with.
inline constexpr std::uint32_t kMaxStoredText = 4096;

struct ItemHeader {
  std::uint8_t kind = 0;  // an ItemKind, or any other byte as stored
  std::uint16_t number = 0;
  std::uint32_t compressed = 0;
  std::uint32_t uncompressed = 0;
};
std::optional<ItemHeader> read_item_header(std::span<const std::uint8_t> block);
inline bool is_kind(const ItemHeader& h, ItemKind kind) {
  return h.kind == static_cast<std::uint8_t>(kind);
}

// Appends one item: the header, then `body` compressed with the block codec
// (variables) or zlib at kPictureZlibLevel (layers). False when the codec fails; `block`
// is then as it was.
// The zlib level of layer pictures. Any level makes the same format; at 1 a
// screen-sized picture compresses two to three times faster than at 9 and
// comes out 5-10% larger.
inline constexpr int kPictureZlibLevel = 1;

bool append_item(std::vector<std::uint8_t>& block, ItemKind kind, std::uint16_t number,
                 std::span<const std::uint8_t> body, SaveCodecs& codecs);

enum class ItemFault : std::uint8_t {
  kNone,
  kTruncated,        // header or compressed bytes past the block
  kTooLarge,         // us above the limit: refused before allocating
  kBlockUncompress,  // block codec refused the data
  kZlibUncompress,
};

// The uncompressed body of the item at the start of `item` (kind 0 or 1;
// kind 2 uses split_group). The codec follows the kind: zlib for layers.
ItemFault read_item_body(std::span<const std::uint8_t> item, SaveCodecs& codecs,
                         std::vector<std::uint8_t>& body);

// A group: a header (kind 2) whose sizes follow from the items after it.
void begin_group(std::vector<std::uint8_t>& block);
void finish_group(std::vector<std::uint8_t>& block);
struct GroupItem {
  std::uint16_t number = 0;
  std::span<const std::uint8_t> item;  // header and compressed bytes
};
// The items of a group block, which must tile its stated size exactly and
// all be variable items; nullopt otherwise.
std::optional<std::vector<GroupItem>> split_group(std::span<const std::uint8_t> block);

// ---- variable bodies: type, dimension count, sizes, data size, data
struct VariableBody {
  std::uint32_t type = 0;  // 1 integer, 2 real, 3 text; any value as stored
  std::uint32_t dimension_count = 0;
  std::array<std::uint32_t, 8> dimensions{};
  std::span<const std::uint8_t> data;
};
// The body's fields; nullopt when it is cut short, has more than eight
// dimensions or its data size does not fill the rest exactly.
std::optional<VariableBody> parse_variable_body(std::span<const std::uint8_t> body);

// Bodies of one element (no dimensions) or a whole variable.
void write_integer_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                        std::span<const std::int64_t> values);
void write_real_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                     std::span<const double> values);
void write_text_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                     std::span<const std::string> values);

// `count` numbers from the data; false unless it holds exactly that many.
bool read_integers(std::span<const std::uint8_t> data, std::size_t count,
                   std::vector<std::int64_t>& out);
bool read_reals(std::span<const std::uint8_t> data, std::size_t count, std::vector<double>& out);
enum class TextFault : std::uint8_t { kNone, kDamaged, kTooLong };
TextFault read_texts(std::span<const std::uint8_t> data, std::size_t count,
                     std::vector<std::string>& out);

// ---- layer bodies: 1,600, pixel byte count, the layer image, the pixels
inline constexpr std::int32_t kLayerImageSize = 1600;
// Where width and height lie in the 1,600-byte layer image (the field
// order of a layer record with natural 64-bit alignment; every other byte
// is written as 0 and ignored).
inline constexpr std::size_t kLayerImageWidth = 128;
inline constexpr std::size_t kLayerImageHeight = 132;

void write_layer_body(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                      std::span<const std::uint8_t> pixels);
enum class LayerFault : std::uint8_t { kNone, kNotLayerImage, kTooWide, kDamaged };
struct LayerBody {
  LayerFault fault = LayerFault::kNone;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::span<const std::uint8_t> pixels;  // width x 4 x height bytes, rows top-down
};
// Checks the lead word, the size (width 1-8,192, height 1-8,192) and that
// the pixel count matches and fills the rest of the body.
LayerBody parse_layer_body(std::span<const std::uint8_t> body);

// ---- the snapshot of every memory slot (block 1,024)
using MemorySlots = std::array<std::vector<std::uint8_t>, kMemorySlots>;
// False when a slot does not compress; `block` is then empty.
bool build_snapshot(const MemorySlots& slots, SaveCodecs& codecs, std::vector<std::uint8_t>& block);
// Every slot from the snapshot, or false with `slots` untouched.
bool restore_snapshot(std::span<const std::uint8_t> block, SaveCodecs& codecs, MemorySlots& slots);

}  // namespace mireta::persist
