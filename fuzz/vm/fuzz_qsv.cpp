// libFuzzer target: qsv.qbn declarations applied to a variable table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "vm/constant_text.h"
#include "vm/variable_declarations.h"
#include "vm/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::fuzz::QuietMessages quiet;
  std::span<const std::uint8_t> bytes(data, size);
  auto decls = mireta::vm::parse_variable_declarations(bytes, quiet.messages);
  if (decls) {
    // One table for the process, cleared per input: a fresh one of 2048
    // records cost more than the rest of an input.
    static mireta::vm::VariableTable table(2048);
    table.clear_all();
    (void)mireta::vm::apply_declarations(table, *decls, {true, std::nullopt},
                                         mireta::vm::evaluate_constant_text, quiet.messages);
    (void)mireta::vm::variables_to_json(table);
  }
  return 0;
}
