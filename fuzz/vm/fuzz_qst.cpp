// libFuzzer target: qst.qbn header.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/program_header.h"

// The whole input is parsed as a program header with fresh quiet messages; the result is dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  (void)mireta::vm::parse_program_header(bytes, quiet.messages);
  return 0;
}
