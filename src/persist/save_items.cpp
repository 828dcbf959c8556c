/*
 * Encodes the items stored inside save blocks and the bodies they carry. Each item is a 12-byte
 * header (kind, format, number, compressed size, uncompressed size) followed by a compressed body.
 * Layer items use zlib and every other kind uses the block codec. A group block is begun, filled
 * with items by append_item, then closed by finish_group, which fills in the group's sizes.
 * split_group and read_item_body take such blocks apart again. The body helpers write and check
 * variable arrays and layer pictures, and the snapshot functions pack every memory slot into one
 * block.
 */
#include "persist/save_items.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/expansion_limits.h"

namespace mireta::persist {

namespace {

// The format byte is written into every header but never checked on read.
constexpr std::uint8_t kFormat = 1;

void put_header(std::vector<std::uint8_t>& out, ItemKind kind, std::uint16_t number,
                std::uint32_t compressed, std::uint32_t uncompressed) {
  bytes::put_u8(out, static_cast<std::uint8_t>(kind));
  bytes::put_u8(out, kFormat);
  bytes::put_u16(out, number);
  bytes::put_u32(out, compressed);
  bytes::put_u32(out, uncompressed);
}

void put_dimensions(std::vector<std::uint8_t>& out, std::uint32_t type,
                    std::span<const std::uint32_t> dimensions, std::uint32_t data_size) {
  bytes::put_u32(out, type);
  bytes::put_u32(out, static_cast<std::uint32_t>(dimensions.size()));
  for (std::uint32_t d : dimensions) bytes::put_u32(out, d);
  bytes::put_u32(out, data_size);
}

}  // namespace

std::optional<ItemHeader> read_item_header(std::span<const std::uint8_t> block) {
  ByteReader r(block);
  ItemHeader h;
  h.kind = r.u8();
  r.u8();  // format: not checked
  h.number = r.u16();
  h.compressed = r.u32();
  h.uncompressed = r.u32();
  if (!r.ok()) return std::nullopt;
  return h;
}

bool append_item(std::vector<std::uint8_t>& block, ItemKind kind, std::uint16_t number,
                 std::span<const std::uint8_t> body, SaveCodecs& codecs) {
  const std::size_t start = block.size();
  // The compressed size is written as 0 for now and patched once the codec has appended its
  // output.
  put_header(block, kind, number, 0, static_cast<std::uint32_t>(body.size()));
  const bool ok = kind == ItemKind::kLayer ? codecs.zlib_compress(body, kPictureZlibLevel, block)
                                           : codecs.block_compress(body, block);
  // The compressed size must fit the 32-bit field. On any failure the block is cut back to
  // `start`, which also drops the header just written.
  if (!ok || block.size() - start - kItemHeaderSize > UINT32_MAX) {
    block.resize(start);
    return false;
  }
  // start + 4 is the compressed-size field. The 12 subtracted is the header size put_header
  // writes: 1 + 1 + 2 + 4 + 4.
  bytes::store_u32(block, start + 4, static_cast<std::uint32_t>(block.size() - start - 12));
  return true;
}

ItemFault read_item_body(std::span<const std::uint8_t> item, SaveCodecs& codecs,
                         std::vector<std::uint8_t>& body) {
  const std::optional<ItemHeader> h = read_item_header(item);
  // A successful header read proves the item holds at least 12 bytes, so this subtraction cannot
  // wrap. Bytes after the compressed part are ignored.
  if (!h || h->compressed > item.size() - kItemHeaderSize) return ItemFault::kTruncated;
  // The declared size is capped before `body` is resized, so a damaged header cannot force a huge
  // allocation.
  if (h->uncompressed > kMaxItemBody) return ItemFault::kTooLarge;
  const auto compressed = item.subspan(kItemHeaderSize, h->compressed);
  body.resize(h->uncompressed);
  if (is_kind(*h, ItemKind::kLayer)) {
    if (!codecs.zlib_uncompress(compressed, body)) return ItemFault::kZlibUncompress;
  } else if (!codecs.block_uncompress(compressed, body)) {
    return ItemFault::kBlockUncompress;
  }
  return ItemFault::kNone;
}

void begin_group(std::vector<std::uint8_t>& block) {
  block.clear();
  // The group header's sizes stay 0 until finish_group counts the items appended after it.
  put_header(block, ItemKind::kGroup, 0, 0, 0);
}

void finish_group(std::vector<std::uint8_t>& block) {
  // Both sums cover each item's header. For example, items with compressed sizes 30 and 40 and
  // uncompressed sizes 100 and 200 give a group compressed size of 94 and an uncompressed size of
  // 324.
  std::uint64_t uncompressed = 0;
  std::size_t at = kItemHeaderSize;
  while (at < block.size()) {
    uncompressed += kItemHeaderSize + load_le32(block.data() + at + 8);
    // The walk trusts each item's compressed-size field, so the block must hold only items written
    // by append_item.
    at += kItemHeaderSize + load_le32(block.data() + at + 4);
  }
  bytes::store_u32(block, 4, static_cast<std::uint32_t>(block.size() - kItemHeaderSize));
  bytes::store_u32(block, 8, static_cast<std::uint32_t>(uncompressed));
}

std::optional<std::vector<GroupItem>> split_group(std::span<const std::uint8_t> block) {
  const std::optional<ItemHeader> group = read_item_header(block);
  // The group's stated size must cover exactly the rest of the block; a shorter or longer block is
  // rejected.
  if (!group || group->compressed != block.size() - kItemHeaderSize) return std::nullopt;
  std::vector<GroupItem> items;
  std::size_t at = kItemHeaderSize;
  while (at < block.size()) {
    const std::optional<ItemHeader> h = read_item_header(block.subspan(at));
    // Only variable items may sit in a group, and each must fit in what is left of the block.
    if (!h || !is_kind(*h, ItemKind::kVariable) ||
        h->compressed > block.size() - at - kItemHeaderSize)
      return std::nullopt;
    const std::size_t length = kItemHeaderSize + h->compressed;
    // Each item's span includes its header, so it can be passed straight to read_item_body.
    items.push_back({h->number, block.subspan(at, length)});
    at += length;
  }
  return items;
}

std::optional<VariableBody> parse_variable_body(std::span<const std::uint8_t> body) {
  ByteReader r(body);
  VariableBody v;
  v.type = r.u32();
  v.dimension_count = r.u32();
  // The dimension count is checked against the fixed array before any dimension is read into it.
  if (!r.ok() || v.dimension_count > v.dimensions.size()) return std::nullopt;
  for (std::uint32_t d = 0; d < v.dimension_count; ++d) v.dimensions[d] = r.u32();
  const std::uint32_t size = r.u32();
  // The stated data size must equal exactly what is left; a short body or trailing bytes both give
  // nullopt.
  if (!r.ok() || size != r.remaining()) return std::nullopt;
  v.data = r.bytes(size);
  return v;
}

void write_integer_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                        std::span<const std::int64_t> values) {
  // Type 1 marks integers, 2 reals and 3 texts. Integer and real data is 8 bytes per value.
  put_dimensions(out, 1, dimensions, static_cast<std::uint32_t>(8 * values.size()));
  for (std::int64_t v : values) bytes::put_u64(out, static_cast<std::uint64_t>(v));
}

void write_real_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                     std::span<const double> values) {
  put_dimensions(out, 2, dimensions, static_cast<std::uint32_t>(8 * values.size()));
  for (double v : values) bytes::put_f64(out, v);
}

void write_text_body(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> dimensions,
                     std::span<const std::string> values) {
  std::uint64_t size = 0;
  // Each text takes a 4-byte length plus its bytes; the total is summed in 64 bits before being
  // cast to the 32-bit field.
  for (const std::string& t : values) size += 4 + t.size();
  put_dimensions(out, 3, dimensions, static_cast<std::uint32_t>(size));
  for (const std::string& t : values) {
    bytes::put_u32(out, static_cast<std::uint32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
}

bool read_integers(std::span<const std::uint8_t> data, std::size_t count,
                   std::vector<std::int64_t>& out) {
  // The data must be an exact multiple of 8 holding exactly `count` values. For example, 24 bytes
  // pass only when count is 3.
  if (data.size() / 8 != count || data.size() % 8 != 0) return false;
  ByteReader r(data);
  out.resize(count);
  for (std::int64_t& v : out) v = r.i64();
  return true;
}

bool read_reals(std::span<const std::uint8_t> data, std::size_t count, std::vector<double>& out) {
  if (data.size() / 8 != count || data.size() % 8 != 0) return false;
  ByteReader r(data);
  out.resize(count);
  for (double& v : out) v = r.f64();
  return true;
}

TextFault read_texts(std::span<const std::uint8_t> data, std::size_t count,
                     std::vector<std::string>& out) {
  // Every element takes at least its 4-byte length: a larger count is damage,
  // found before anything is allocated.
  if (count > data.size() / 4) return TextFault::kDamaged;
  ByteReader r(data);
  out.clear();
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t length = r.u32();
    if (!r.ok()) return TextFault::kDamaged;
    // Each length is checked against the cap before its bytes are read.
    if (length > kMaxStoredText) return TextFault::kTooLong;
    const std::string_view text = r.text(length);
    if (!r.ok()) return TextFault::kDamaged;
    out.emplace_back(text);
  }
  // Bytes left after the last text count as damage.
  return r.remaining() == 0 ? TextFault::kNone : TextFault::kDamaged;
}

void write_layer_body(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                      std::span<const std::uint8_t> pixels) {
  // The layer body holds the image-header size as a lead value, then the pixel byte count, then a
  // zeroed image header carrying only width and height, then the pixels.
  bytes::put_u32(out, static_cast<std::uint32_t>(kLayerImageSize));
  bytes::put_u32(out, static_cast<std::uint32_t>(pixels.size()));
  const std::size_t image = out.size();
  out.resize(image + kLayerImageSize, 0);
  bytes::store_u32(out, image + kLayerImageWidth, static_cast<std::uint32_t>(width));
  bytes::store_u32(out, image + kLayerImageHeight, static_cast<std::uint32_t>(height));
  bytes::put_bytes(out, pixels);
}

LayerBody parse_layer_body(std::span<const std::uint8_t> body) {
  LayerBody b;
  ByteReader r(body);
  const std::int32_t lead = r.i32();
  const std::uint32_t pixel_bytes = r.u32();
  // A wrong lead value means the body is not a layer picture at all, which is reported apart from
  // damage.
  if (!r.ok() || lead != kLayerImageSize) {
    b.fault = LayerFault::kNotLayerImage;
    return b;
  }
  const auto image = r.bytes(kLayerImageSize);
  if (!r.ok()) {
    b.fault = LayerFault::kDamaged;
    return b;
  }
  b.width = static_cast<std::int32_t>(load_le32(image.data() + kLayerImageWidth));
  b.height = static_cast<std::int32_t>(load_le32(image.data() + kLayerImageHeight));
  // Only an excess width gets its own fault; a height over 8192 falls through to kDamaged below.
  if (b.width > 8192) {
    b.fault = LayerFault::kTooWide;
    return b;
  }
  // A 640 by 480 picture, for example, expects 4 * 640 * 480 = 1,228,800 bytes. Both the stated
  // count and the bytes actually left must equal this.
  const std::uint64_t expected =
      b.width < 1 || b.height < 1 || b.height > 8192
          ? 0
          : 4 * static_cast<std::uint64_t>(b.width) * static_cast<std::uint64_t>(b.height);
  if (expected == 0 || pixel_bytes != expected || r.remaining() != expected) {
    b.fault = LayerFault::kDamaged;
    return b;
  }
  b.pixels = r.bytes(pixel_bytes);
  return b;
}

bool build_snapshot(const MemorySlots& slots, SaveCodecs& codecs,
                    std::vector<std::uint8_t>& block) {
  block.clear();
  // The snapshot is one variable-kind item with number 0. Its sizes are filled in after every slot
  // has been written.
  put_header(block, ItemKind::kVariable, 0, 0, 0);
  std::uint64_t uncompressed = 0;
  for (const std::vector<std::uint8_t>& slot : slots) {
    const std::size_t entry = block.size();
    // Each slot gets an entry of its length and a compressed-size placeholder, then its zlib
    // stream at level 1. An empty slot takes just the 8 bytes, with a size of 0.
    bytes::put_u32(block, static_cast<std::uint32_t>(slot.size()));
    bytes::put_u32(block, 0);
    if (!slot.empty() && !codecs.zlib_compress(slot, 1, block)) {
      block.clear();
      return false;
    }
    bytes::store_u32(block, entry + 4, static_cast<std::uint32_t>(block.size() - entry - 8));
    // The uncompressed total counts 8 entry bytes plus the slot's bytes for each slot.
    uncompressed += slot.size() + 8;
  }
  bytes::store_u32(block, 4, static_cast<std::uint32_t>(block.size() - kItemHeaderSize));
  bytes::store_u32(block, 8, static_cast<std::uint32_t>(uncompressed));
  return true;
}

bool restore_snapshot(std::span<const std::uint8_t> block, SaveCodecs& codecs, MemorySlots& slots) {
  ByteReader r(block);
  // The item header is skipped without being checked.
  if (!r.skip(kItemHeaderSize)) return false;
  // The slots are rebuilt in a fresh set and swapped in only at the end, so any failure leaves the
  // caller's slots as they were.
  MemorySlots restored;
  for (std::vector<std::uint8_t>& slot : restored) {
    const std::int32_t length = r.i32();
    const std::int32_t compressed = r.i32();
    if (!r.ok() || length < 0) return false;
    // A slot of length 0 reads no stream, and its compressed-size field is not used.
    if (length == 0) continue;
    // A negative compressed size is turned into SIZE_MAX so the read below fails.
    const auto stream = r.bytes(compressed < 0 ? SIZE_MAX : static_cast<std::size_t>(compressed));
    // The stated length is limited to what the stream could inflate to before the slot is
    // allocated. Bytes after the last slot are not checked.
    if (!r.ok() || static_cast<std::uint64_t>(length) > max_inflated_size(stream.size()))
      return false;
    slot.resize(static_cast<std::size_t>(length));
    if (!codecs.zlib_uncompress(stream, slot)) return false;
  }
  slots.swap(restored);
  return true;
}

}  // namespace mireta::persist
