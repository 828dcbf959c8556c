// libFuzzer target: qsl.qbn labels and a lookup.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  auto table = mireta::vm::parse_labels(bytes, quiet.messages);
  // The lookup runs only when parsing returned a table, so find is exercised on every table the
  // parser accepts.
  if (table) (void)table->find("SYSTEM_START");
  return 0;
}
