/*
 * Builds the label table from qsl.qbn and looks labels up by name through a bucket index keyed on
 * the top byte of each name's hash. parse_labels reads a count, one start position per bucket and
 * the fixed-layout records, then hands both to the LabelTable constructor; find hashes the query
 * and scans forward from its bucket's start.
 */
#include "vm/labels.h"

#include "base/byte_reader.h"
#include "vm/load_messages.h"

namespace mireta::vm {

LabelTable::LabelTable(std::array<std::uint32_t, qbn::kBucketCount> bucket_starts,
                       std::vector<Label> labels)
    : bucket_starts_(bucket_starts), labels_(std::move(labels)) {
  // The first bucket always starts at label 0, whatever the file stored for it.
  bucket_starts_[0] = 0;
}

std::int32_t LabelTable::find(std::string_view name) const {
  const std::uint32_t hash = qbn::murmur_hash2(name);
  // hash >> 24 is the hash's top byte and picks the start; the scan does not stop at the next
  // bucket, and a start at or past the end gives -1 at once.
  for (std::size_t i = bucket_starts_[hash >> 24]; i < labels_.size(); ++i) {
    const Label& label = labels_[i];
    // The stored hash is compared, so a label whose file hash differs from murmur_hash2 of its
    // name is never found.
    if (label.hash == hash && label.name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::optional<LabelTable> parse_labels(std::span<const std::uint8_t> file, Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  std::uint32_t count = in.u32();
  std::array<std::uint32_t, qbn::kBucketCount> starts{};
  for (auto& start : starts) start = in.u32();
  // Bounding count by the bytes left before sizing the vector keeps a bogus count from allocating
  // more records than the file could hold.
  if (!in.ok() || count > in.remaining() / qbn::kLabelRecordFixed) {
    report_damaged(messages, kLabelFileName);
    return std::nullopt;
  }
  std::vector<Label> labels(count);
  for (Label& label : labels) {
    label.name = std::string(in.text(in.u8()));
    label.hash = in.u32();
    label.command_index = in.u32();
    label.script_number = in.u16();
    label.conditional_depth = in.u8();
    label.loop_depth = in.u8();
  }
  // One check after the loop covers every record read.
  if (!in.ok()) {
    report_damaged(messages, kLabelFileName);
    return std::nullopt;
  }
  return LabelTable(starts, std::move(labels));
}

}  // namespace mireta::vm
