// How texts read as numbers: the forms, the length taken, saturation.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace mireta::number_text {
namespace {

// An integer reading saturates at these bounds on overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(NumberText, ReadsEachForm) {
  struct Case {
    std::string_view text;
    Form form;
    std::size_t length;
    std::int64_t integer;
    double real;
  };
  // "" and "-" read as integer 0 with their lengths; "99999999999999999999" saturates to kMax
  // while real keeps 1e20; hex readings leave real at 0; sixteen f digits wrap to -1, seventeen
  // digits are a bad hex; "1e5", a leading space and "0X" are not numeric.
  const Case cases[] = {
      {"42", Form::kInteger, 2, 42, 42.0},
      {"-7", Form::kInteger, 2, -7, -7.0},
      {"", Form::kInteger, 0, 0, 0.0},
      {"-", Form::kInteger, 1, 0, 0.0},
      {"12-3", Form::kInteger, 4, 12, 12.0},  // the longest prefix
      {"99999999999999999999", Form::kInteger, 20, kMax, 1e20},
      {"-99999999999999999999", Form::kInteger, 21, kMin, -1e20},
      {"2.75", Form::kReal, 4, 2, 2.75},
      {"-.5", Form::kReal, 3, 0, -0.5},
      {"0x1F", Form::kHexadecimal, 4, 31, 0.0},
      {"0xffffffffffffffff", Form::kHexadecimal, 18, -1, 0.0},
      {"0x10zz", Form::kHexadecimal, 4, 16, 0.0},  // the rest is left to the caller
      {"0x", Form::kBadHexadecimal, 0, 0, 0.0},
      {"0xg1", Form::kBadHexadecimal, 0, 0, 0.0},
      {"0x10000000000000000", Form::kBadHexadecimal, 0, 0, 0.0},
      {"1e5", Form::kNotNumeric, 0, 0, 0.0},
      {" 1", Form::kNotNumeric, 0, 0, 0.0},
      {"0X1F", Form::kNotNumeric, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading r = read(c.text);
    EXPECT_EQ(r.form, c.form);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.integer, c.integer);
    EXPECT_DOUBLE_EQ(r.real, c.real);
  }
}

}  // namespace
}  // namespace mireta::number_text
