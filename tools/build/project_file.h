// The project file: settings of qscfg.qbn and qst.qbn, the script list, the
// message texts and the global declarations. One setting per line:
//
//   title = "Demo"                 screen = 640 480
//   show_on_first_frame = 1        image_order = 1 2 3 4 5 0 0 0
//   sound_order = 1 2 0 0          frame_thread = 0
//   debug = 0                      sound = 1
//   window_frame = 1               window_creation = 1
//   stored_switches = 0 0 0        highest_variable = 1999
//   variable_count = 0             standard_system_variables = 1
//   script "main.mrs" 0            (file, optional script value)
//   message 900001 "text"
//   GLOBAL INT score = 0           (declarations, see declarations.h)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build/declarations.h"
#include "build/diagnostics.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

struct ProjectScript {
  std::string file;  // source file name as written (UTF-8)
  std::uint32_t value = 0;
  std::uint32_t line = 0;
};

struct Project {
  qbn_writer::ConfigFile config;
  std::optional<std::uint32_t> highest_variable;
  std::uint32_t variable_count = 0;
  bool standard_system_variables = true;
  std::vector<ProjectScript> scripts;
  std::vector<std::pair<std::uint32_t, std::string>> messages;  // CP932 texts
  std::vector<SourceDeclaration> declarations;
};

// Reads the project text; errors name `file`.
Project parse_project(std::string_view text, const std::string& file, BuildErrors& errors);

// Source lines with their 1-based numbers, comments and blank lines kept.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace mireta::build
