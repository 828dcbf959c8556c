// Comma-separated text as CSV_READ takes it: fields split at commas outside
// double or single quotes, lines at CR LF, a lone CR or a lone LF; the quotes
// stay in the fields, leading blanks are dropped, Shift-JIS pairs are never
// split. Any bytes are accepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::system {

namespace csv_detail {

enum ByteClass : std::uint8_t {
  kPlain,
  kComma,
  kCr,
  kLf,
  kDoubleQuote,
  kSingleQuote,
  kBlank,
  kLead
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (int b = 0x81; b <= 0x9F; ++b) classes[static_cast<std::size_t>(b)] = kLead;
  for (int b = 0xE0; b <= 0xFC; ++b) classes[static_cast<std::size_t>(b)] = kLead;
  classes[','] = kComma;
  classes['\r'] = kCr;
  classes['\n'] = kLf;
  classes['"'] = kDoubleQuote;
  classes['\''] = kSingleQuote;
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
  return classes;
}
inline constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

// One pass over `data`. `field(begin, end)` gets every field as offsets into
// the data and returns false to stop. With `closing_line_end` the data is
// read as if a CR LF followed it (what a read does); a lead byte at the very
// end then takes that CR as its second byte, and `closing_field(begin)` gets
// the field that runs from `begin` to the end of the data plus that CR.
template <typename Field, typename ClosingField>
void scan(std::span<const std::uint8_t> data, bool closing_line_end, Field&& field,
          ClosingField&& closing_field) {
  const std::uint8_t* p = data.data();
  const std::size_t n = data.size();
  // Where a lead byte stops looking for its second byte.
  const std::size_t limit = closing_line_end ? n + 2 : n;
  std::size_t s = 0;
  std::size_t i = 0;
  bool dq = false, sq = false, content = false, comma = false, empty_line = true;
  if (n > 0 && p[0] == ',') {
    if (!field(0, 0)) return;
    comma = true;
    empty_line = false;
    s = i = 1;
  }
  while (i < n) {
    switch (kClasses[p[i]]) {
      case kPlain:
        content = true;
        empty_line = false;
        ++i;
        while (i < n && kClasses[p[i]] == kPlain) ++i;
        break;
      case kLead:
        content = true;
        empty_line = false;
        i += i + 1 < limit ? 2 : 1;
        break;
      case kComma:
        if (dq || sq) {
          content = true;
          empty_line = false;
          ++i;
          break;
        }
        if (!field(s, i)) return;
        s = ++i;
        comma = true;
        content = false;
        empty_line = false;
        break;
      case kCr:
      case kLf: {
        if (comma && !field(s, i)) return;
        if (empty_line && !field(i, i)) return;
        const bool pair = p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
        i += pair ? 2 : 1;
        s = i;
        dq = content = comma = false;
        empty_line = true;
        break;
      }
      case kDoubleQuote:
        dq = !dq;
        ++i;
        break;
      case kSingleQuote:
        sq = !sq;
        ++i;
        break;
      case kBlank:
        if (content) {
          empty_line = false;
          ++i;
        } else {
          s = ++i;
        }
        break;
    }
  }
  if (!closing_line_end) return;
  if (i == n) {
    // The closing CR LF ends the last line.
    if (comma && !field(s, n)) return;
    if (empty_line) field(n, n);
  } else if (i == n + 1 && comma) {
    // The last lead byte took the closing CR; its LF ends the line.
    closing_field(s);
  }
}

}  // namespace csv_detail

// Calls `store(std::string_view)` for each field of a read, in order, until
// it returns false. The views are valid during the call only.
template <typename Store>
void for_each_csv_field(std::span<const std::uint8_t> data, Store&& store) {
  const char* text = reinterpret_cast<const char*>(data.data());
  csv_detail::scan(
      data, true,
      [&](std::size_t begin, std::size_t end) {
        return store(std::string_view(text + begin, end - begin));
      },
      [&](std::size_t begin) {
        std::string last(text + begin, data.size() - begin);
        last.push_back('\r');
        store(std::string_view(last));
      });
}

// The fields in order. A line without a comma gives nothing, unless it holds
// nothing but blanks and quotes: then one empty field. At most `max_fields`
// are returned (the rest are dropped).
std::vector<std::string> csv_fields(std::span<const std::uint8_t> data, std::size_t max_fields);

// The field count of the same rules on the data as they are (no line end
// added): 1 for an empty file.
std::int64_t csv_count(std::span<const std::uint8_t> data);

}  // namespace mireta::system
