// libFuzzer target: one compiled script file, descrambled, with label resolution.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/qbn_format.h"
#include "fuzz_support.h"
#include "mireta_config.h"
#include "vm/labels.h"
#include "vm/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  auto script =
      mireta::vm::parse_script_file(bytes, mireta::config::kDefaultScriptKey, "s", quiet.messages);
  if (script) {
    // A table holding the single label L, its hash made with the same murmur_hash2, which the
    // parsed script's label references are resolved against.
    mireta::vm::LabelTable labels(
        {}, {mireta::vm::Label{"L", mireta::qbn::murmur_hash2(std::string_view("L")), 0, 0, 0, 0}});
    mireta::vm::resolve_labels(*script, labels);
  }
  return 0;
}
