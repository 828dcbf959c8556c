// Comma-separated text as CSV_READ takes it: fields split at commas outside
// double or single quotes, lines at CR LF, a lone CR or a lone LF; the quotes
// stay in the fields, leading blanks are dropped, Shift-JIS pairs are never
// split. Any bytes are accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mireta::system {

// The fields in order. A line without a comma gives nothing, unless it holds
// nothing but blanks and quotes: then one empty field. At most `max_fields`
// are returned (the rest are dropped).
std::vector<std::string> csv_fields(std::span<const std::uint8_t> data, std::size_t max_fields);

// The field count of the same rules on the data as they are (no line end
// added): 1 for an empty file.
std::int64_t csv_count(std::span<const std::uint8_t> data);

}  // namespace mireta::system
