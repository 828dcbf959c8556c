// The comma-separated reader on any bytes: both modes finish without
// reading out of bounds, every field is a piece of the input (no more bytes
// than it, plus the line end the read appends), and the count is at least 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "system/csv_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  std::size_t total = 0;
  for (const std::string& field : mireta::system::csv_fields(bytes, 4096)) total += field.size();
  if (total > size + 2) std::abort();
  if (mireta::system::csv_count(bytes) < 1) std::abort();
  return 0;
}
