/*
 * Splits bytes into CSV fields through one scanner that feeds either of two sinks. Collect copies
 * field bytes up to a cap and stops the scan once it is full; Count only tallies the fields.
 */
#include "system/csv_fields.h"

#include "base/sjis.h"

namespace mireta::system {
namespace {

// The scanner both modes share. `Sink` gets field(begin, end) for every
// stored field and empty() for an empty line's field.
template <typename Sink>
void scan(std::span<const std::uint8_t> data, Sink& sink) {
  const std::size_t n = data.size();
  std::size_t s = 0;
  // These flags are per line: comma and empty_line decide what a line end stores, content ends the
  // skipping of leading blanks, and s is where the current field starts.
  bool dq = false, sq = false, content = false, comma = false, empty_line = true;
  std::size_t i = 0;
  if (n > 0 && data[0] == ',') {
    sink.field(0, 0);
    comma = true;
    empty_line = false;
    s = i = 1;
  }
  while (i < n && !sink.full()) {
    const std::uint8_t c = data[i];
    if (c == ',' && !dq && !sq) {
      sink.field(s, i);
      s = ++i;
      comma = true;
      content = false;
      empty_line = false;
    } else if (c == '\r' || c == '\n') {
      if (comma) sink.field(s, i);
      if (empty_line) sink.field(i, i);
      i += (c == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
      s = i;
      dq = content = comma = false;
      empty_line = true;
    } else if (c == '"') {
      dq = !dq;
      ++i;
    } else if (c == '\'') {
      sq = !sq;
      ++i;
    } else if ((c == ' ' || c == '\t') && !content) {
      s = ++i;
    } else {
      content = true;
      empty_line = false;
      // A lead byte takes its trail byte along, so a trail byte equal to a comma, quote or line
      // end is never read as one.
      i += (sjis::is_lead_byte(c) && i + 1 < n) ? 2 : 1;
    }
  }
}

struct Collect {
  std::span<const std::uint8_t> data;
  std::size_t max;
  std::vector<std::string> out;
  void field(std::size_t begin, std::size_t end) {
    if (out.size() < max)
      out.emplace_back(reinterpret_cast<const char*>(data.data()) + begin, end - begin);
  }
  // With max 0 the sink is full from the start, so nothing is scanned.
  bool full() const { return out.size() >= max; }
};

struct Count {
  std::int64_t n = 1;
  void field(std::size_t, std::size_t) { ++n; }
  bool full() const { return false; }
};

}  // namespace

std::vector<std::string> csv_fields(std::span<const std::uint8_t> data, std::size_t max_fields) {
  // Appending CR LF closes the last line, so "a,b" gives "a" and "b". csv_count on the same bytes
  // also gives 2, because its start value of 1 stands for the field "b" that is left open.
  std::vector<std::uint8_t> lines(data.begin(), data.end());
  lines.push_back('\r');
  lines.push_back('\n');
  Collect collect{lines, max_fields, {}};
  scan(std::span<const std::uint8_t>(lines), collect);
  return std::move(collect.out);
}

std::int64_t csv_count(std::span<const std::uint8_t> data) {
  Count count;
  scan(data, count);
  return count.n;
}

}  // namespace mireta::system
