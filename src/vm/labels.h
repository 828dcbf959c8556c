// qsl.qbn: the label table and its hash index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/qbn_format.h"

namespace mireta::vm {

struct Label {
  std::string name;        // CP932 bytes
  std::uint32_t hash = 0;  // as stored in the file
  std::uint32_t command_index = 0;
  std::uint16_t script_number = 0;
  std::uint8_t conditional_depth = 0;
  std::uint8_t loop_depth = 0;
};

class LabelTable {
 public:
  LabelTable() = default;
  LabelTable(std::array<std::uint32_t, qbn::kBucketCount> bucket_starts, std::vector<Label> labels);

  // Index of the label called `name`, or -1. The scan starts at the bucket of
  // the hash's top byte and runs to the last label.
  std::int32_t find(std::string_view name) const;

  std::size_t size() const { return labels_.size(); }
  const Label& operator[](std::size_t i) const { return labels_[i]; }
  const std::array<std::uint32_t, qbn::kBucketCount>& bucket_starts() const {
    return bucket_starts_;
  }

 private:
  std::array<std::uint32_t, qbn::kBucketCount> bucket_starts_{};
  std::vector<Label> labels_;
};

std::optional<LabelTable> parse_labels(std::span<const std::uint8_t> file, Messages& messages);

}  // namespace mireta::vm
