// libFuzzer target: qsc.qbn command definitions.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/command_definitions.h"

// The whole input goes to parse_command_definitions with fresh quiet messages; the result is
// dropped, so only crashes and sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  (void)mireta::vm::parse_command_definitions(bytes, quiet.messages);
  return 0;
}
