// Arbitrary bytes through the Shift-JIS text edits: ranges stay inside the
// text, widening at most doubles it, case conversion keeps the length and
// never changes a byte inside a double-byte character into a single byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vm/sjis_text.h"

namespace {

std::int64_t read_i64(const std::uint8_t*& data, std::size_t& size) {
  std::int64_t v = 0;
  if (size >= sizeof v) {
    std::memcpy(&v, data, sizeof v);
    data += sizeof v;
    size -= sizeof v;
  }
  return v % 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta::vm::sjis_text;
  const std::int64_t start = read_i64(data, size);
  const std::int64_t length = read_i64(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const RangeResult r = character_range(text, start, length);
  if (r.error == RangeError::kNone && (r.range.begin > r.range.end || r.range.end > text.size()))
    std::abort();
  if (character_count(text) > text.size()) std::abort();
  const std::string full = to_full_width(text);
  if (full.size() > 2 * text.size()) std::abort();
  if (to_half_width(full).size() > full.size()) std::abort();
  std::string upper = text;
  upper_code_page(upper);
  std::string lower = text;
  lower_code_page(lower);
  if (upper.size() != text.size() || lower.size() != text.size()) std::abort();
  if (character_count(upper) != character_count(text)) std::abort();
  return 0;
}
