// libFuzzer target: qscfg.qbn project configuration.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/project_config.h"

// The whole input is parsed as project configuration with a 1920 by 1080 size passed in; the
// result is dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  (void)mireta::vm::parse_project_config(bytes, {1920, 1080}, quiet.messages);
  return 0;
}
