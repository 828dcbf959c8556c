// The typed formatter: well-formed conversions against their printf output,
// and hostile formats that must neither crash nor read a wrong argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message_format.h"

namespace mireta {
namespace {

struct FormatCase {
  const char* format;
  std::vector<MessageArg> args;
  std::string expected;
};

std::string run(const FormatCase& c, std::size_t limit = 1023) {
  return format_message(c.format, c.args, limit);
}

TEST(FormatMessage, WellFormedConversions) {
  // A MessageArg views its text: the string must outlive the argument list.
  static const std::string kOwnedText = "xyz";
  const FormatCase cases[] = {
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"%d|%i", {MessageArg(-42), MessageArg(7)}, "-42|7"},
      {"[%5d][%-5d][%05d]",
       {MessageArg(42), MessageArg(42), MessageArg(-42)},
       "[   42][42   ][-0042]"},
      {"[%+d][% d][%+d]", {MessageArg(3), MessageArg(3), MessageArg(-3)}, "[+3][ 3][-3]"},
      {"[%.3d][%8.3d][%.0d]", {MessageArg(5), MessageArg(-5), MessageArg(0)}, "[005][    -005][]"},
      {"%u %x %X %#x %#X %#x",
       {MessageArg(7u), MessageArg(255), MessageArg(255), MessageArg(255), MessageArg(255),
        MessageArg(0)},
       "7 ff FF 0xff 0XFF 0"},
      {"%u %x", {MessageArg(-1), MessageArg(-1)}, "4294967295 ffffffff"},
      {"%u", {MessageArg(std::int64_t{-1})}, "18446744073709551615"},
      {"%d", {MessageArg(4294967295u)}, "4294967295"},
      {"%lu", {MessageArg(std::size_t{18446744073709551615ull})}, "18446744073709551615"},
      {"%I64d %lld %ld %hd",
       {MessageArg(std::int64_t{-9000000000}), MessageArg(1LL << 40), MessageArg(12),
        MessageArg(70000)},
       "-9000000000 1099511627776 12 70000"},
      {"%s|%10s|%-4s|%.2s|",
       {MessageArg("abc"), MessageArg("right"), MessageArg("l"), MessageArg(kOwnedText)},
       "abc|     right|l   |xy|"},
      {"%c%c", {MessageArg(65), MessageArg(0x142)}, "AB"},
      {"%f|%.2f|%8.3f|%.1f",
       {MessageArg(1.5), MessageArg(2.0 / 3), MessageArg(-3.25), MessageArg(7)},
       "1.500000|0.67|  -3.250|7.0"},
      {"%*d|%-*d|%.*s",
       {MessageArg(4), MessageArg(1), MessageArg(3), MessageArg(2), MessageArg(1),
        MessageArg("hello")},
       "   1|2  |h"},
      {"%*d", {MessageArg(-3), MessageArg(9)}, "9  "},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(run(c), c.expected) << c.format;
}

TEST(FormatMessage, UnservableConversionsStayLiteral) {
  const FormatCase cases[] = {
      // Fewer arguments than conversions, and %n never writes anything.
      {"%s%s%s%n", {MessageArg("a"), MessageArg("b")}, "ab%s%n"},
      {"%n%d", {MessageArg(5)}, "%n5"},
      {"%I64d", {}, "%I64d"},
      {"trailing %", {}, "trailing %"},
      {"trailing %-08.", {}, "trailing %-08."},
      // An argument of the wrong type is not used; it stays for the next conversion.
      {"%d then %s", {MessageArg("text")}, "%d then text"},
      {"%s then %d", {MessageArg(12)}, "%s then 12"},
      {"%c %f", {MessageArg("x"), MessageArg("y")}, "%c %f"},
      {"%*d", {MessageArg("w"), MessageArg(1)}, "%*d"},
      {"%d", {MessageArg(1.5)}, "%d"},
      {"%p %e %g %q %I32d", {MessageArg(1)}, "%p %e %g %q %I32d"},
      {"%", {MessageArg(1)}, "%"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(run(c), c.expected) << c.format;
}

TEST(FormatMessage, HugeFieldsAreCutAtTheLimit) {
  EXPECT_EQ(format_message("%999999999d", std::vector<MessageArg>{MessageArg(1)}, 20),
            std::string(20, ' '));
  std::string wide = format_message("%.999999999f", std::vector<MessageArg>{MessageArg(1.0)}, 1023);
  EXPECT_EQ(wide.size(), 1023u);
  EXPECT_EQ(wide.substr(0, 4), "1.00");
  std::vector<MessageArg> star = {MessageArg(std::int64_t{1} << 62), MessageArg(1)};
  EXPECT_EQ(format_message("%*d", star, 10).size(), 10u);
}

TEST(FormatMessage, TruncatesOnCharacterBoundary) {
  // "あ" is 0x82 0xA0 in CP932.
  std::string kana;
  for (int i = 0; i < 1000; ++i) kana += "\x82\xA0";
  std::string even = format_message(kana, {}, 1023);
  EXPECT_EQ(even.size(), 1022u);
  std::string odd = format_message("a" + kana, {}, 1023);
  EXPECT_EQ(odd.size(), 1023u);
  // An argument text is cut the same way.
  std::vector<MessageArg> args = {MessageArg(kana)};
  EXPECT_EQ(format_message("x%s", args, 1023).size(), 1023u);
  EXPECT_EQ(format_message("xy%s", args, 1023).size(), 1022u);
  // A precision never splits a character either.
  EXPECT_EQ(format_message("%.3s", args, 1023), "\x82\xA0");
}

}  // namespace
}  // namespace mireta
