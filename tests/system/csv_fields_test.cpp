// The comma-separated reader: what each mode makes of a table of texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/csv_fields.h"

namespace mireta::system {
namespace {

// Views the string's bytes without copying, so the string has to outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CsvFields, SplitsAndCountsAsTheEngineDoes) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> fields;
    std::int64_t count;
  };
  // The field count can be larger than the number of fields stored: a line with one field adds to
  // the count but stores nothing, and a line end at the end of the text adds a final empty field.
  const Case cases[] = {
      {"two lines of two", "a,b\r\nc,d\r\n", {"a", "b", "c", "d", ""}, 5},
      {"a line of one field stores nothing", "alone\r\nx,y", {"x", "y"}, 2},
      {"quotes stay, a quoted comma does not split", "\"a,b\",c", {"\"a,b\"", "c"}, 2},
      {"a single quote is not cleared at the line end", "'a\r\nb,c", {}, 1},
      {"leading blanks dropped, trailing kept", "  a ,\tb  ", {"a ", "b  "}, 2},
      {"a leading comma", ",a", {"", "a"}, 2},
      {"CR-only lines", "a,b\rc,d\r", {"a", "b", "c", "d", ""}, 5},
      {"LF-only lines", "a,b\nc,d", {"a", "b", "c", "d"}, 4},
      {"an empty line between", "a,b\r\n\r\nc,d", {"a", "b", "", "c", "d"}, 5},
      {"the empty file", "", {""}, 1},
      // "表" and "ソ" end in 0x5C; a second byte is never taken for anything.
      {"Shift-JIS pairs are one character", "\x95\x5C,\x83\x5C", {"\x95\x5C", "\x83\x5C"}, 2},
      {"a lead byte at the very end", "a,\x81", {"a", "\x81\r"}, 2},
  };
  for (const Case& c : cases) {
    // A limit of 100 is above every case, so the full list of fields comes back.
    EXPECT_EQ(csv_fields(bytes_of(c.text), 100), c.fields) << c.what;
    EXPECT_EQ(csv_count(bytes_of(c.text)), c.count) << c.what;
  }
}

TEST(CsvFields, KeepsNoMoreFieldsThanAsked) {
  // A limit of 2 keeps the first two fields, and a limit of 0 keeps none.
  EXPECT_EQ(csv_fields(bytes_of("a,b,c,d\r\n"), 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(csv_fields(bytes_of("a,b"), 0).empty());
}

}  // namespace
}  // namespace mireta::system
