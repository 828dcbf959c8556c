#include "system/csv_fields.h"

namespace mireta::system {

std::vector<std::string> csv_fields(std::span<const std::uint8_t> data, std::size_t max_fields) {
  std::vector<std::string> out;
  if (max_fields == 0) return out;
  for_each_csv_field(data, [&](std::string_view field) {
    out.emplace_back(field);
    return out.size() < max_fields;
  });
  return out;
}

std::int64_t csv_count(std::span<const std::uint8_t> data) {
  std::int64_t count = 1;
  csv_detail::scan(
      data, false,
      [&](std::size_t, std::size_t) {
        ++count;
        return true;
      },
      [](std::size_t) {});
  return count;
}

}  // namespace mireta::system
