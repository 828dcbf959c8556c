// libFuzzer target: qse.qbn message table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/message_table.h"

// The whole input is parsed as a message table with fresh quiet messages; the result is dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  (void)mireta::vm::parse_message_table(bytes, quiet.messages);
  return 0;
}
