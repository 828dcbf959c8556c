// Random format texts against a fixed mixed argument list, with a random limit.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/message_format.h"
#include "base/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes, high byte first, give a limit below 2048. For example, 0x08 0x05 gives
  // 2053 % 2048 = 5.
  std::size_t limit = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 2048;
  std::string_view format(reinterpret_cast<const char*>(data + 2), size - 2);
  // The arguments cover small and 64-bit negatives, the largest 32-bit and 64-bit unsigned values,
  // a real, text with a double-byte character and a lone 0x82 byte.
  const std::vector<mireta::MessageArg> args = {
      mireta::MessageArg(-7),
      mireta::MessageArg("text \x82\xA0"),
      mireta::MessageArg(std::int64_t{-9000000000}),
      mireta::MessageArg(4294967295u),
      mireta::MessageArg(3.25),
      mireta::MessageArg(std::size_t{18446744073709551615ull}),
      mireta::MessageArg(std::string_view("\x82")),
  };
  std::string out = mireta::format_message(format, args, limit);
  if (out.size() > limit) __builtin_trap();
  // Truncating the result to the limit must keep all of it, so the formatter must do its own
  // cutting the way sjis::truncate_length does.
  if (mireta::sjis::truncate_length(out, limit) != out.size()) __builtin_trap();
  return 0;
}
