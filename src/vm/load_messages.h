// The common report for a structurally damaged compiled-data file, and the
// resource names of those files.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/message_numbers.h"
#include "base/messages.h"

namespace mireta::vm {

// A count past the end, a missing terminator or inconsistent section sizes:
// the file cannot be read as what it claims to be.
inline void report_damaged(Messages& messages, std::string_view file_name) {
  messages.show_message_args(msg::kFileUnreadable, true, file_name);
}

// Resource names of the compiled data files.
inline constexpr std::string_view kCommandFileName = "qsbin\\qsc.qbn";
inline constexpr std::string_view kProgramHeaderFileName = "qsbin\\qst.qbn";
inline constexpr std::string_view kScriptListFileName = "qsbin\\qst_list.qbn";
inline constexpr std::string_view kLabelFileName = "qsbin\\qsl.qbn";
inline constexpr std::string_view kDeclarationFileName = "qsbin\\qsv.qbn";
inline constexpr std::string_view kConfigFileName = "qsbin\\qscfg.qbn";
inline constexpr std::string_view kMessageFileName = "qsbin\\qse.qbn";

}  // namespace mireta::vm
