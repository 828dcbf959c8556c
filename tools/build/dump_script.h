// Prints one compiled script file in the source form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build/command_table.h"
#include "build/variable_scope.h"
#include "vm/labels.h"
#include "vm/script_file.h"

namespace mireta::build {

struct ScriptDumpInput {
  const vm::ScriptRecord* script = nullptr;
  std::vector<const vm::Label*> labels;   // labels of this script, in label-table order
  std::vector<std::string> declarations;  // declaration lines to put first
  const CommandTable* commands = nullptr;
  VariableScope scope;  // which variables are real (default kinds)
};

std::string dump_script(const ScriptDumpInput& input);

}  // namespace mireta::build
