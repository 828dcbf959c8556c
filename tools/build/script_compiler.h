// Compiles the text of one script file: labels (*NAME), commands, blocks,
// and LINE n directives (the next line counts as source line n). Declaration
// lines are read earlier, by the game builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "build/command_table.h"
#include "build/diagnostics.h"
#include "build/variable_scope.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

struct SourceLabel {
  qbn_writer::LabelEntry entry;
  std::uint32_t line = 0;  // where the source defines it
};

struct CompiledScript {
  qbn_writer::ScriptFile file;
  std::vector<SourceLabel> labels;
  std::uint32_t max_variable = 0;
};

CompiledScript compile_script(std::string_view text, const std::string& file_name,
                              std::uint16_t script_number, const CommandTable& commands,
                              const VariableScope& scope, BuildErrors& errors);

}  // namespace mireta::build
