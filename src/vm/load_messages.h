// Message numbers the compiled-data loaders report, and the common report for
// a structurally damaged file.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/messages.h"

namespace mireta::vm {

inline constexpr std::uint32_t kMsgOutOfMemory = 100010;
inline constexpr std::uint32_t kMsgFileUnreadable = 104010;
inline constexpr std::uint32_t kMsgWrongEngineVersion = 105000;
inline constexpr std::uint32_t kMsgVariableOutOfRange = 900070;
inline constexpr std::uint32_t kMsgTitleTooLong = 901000;
inline constexpr std::uint32_t kMsgScreenSize = 901020;
inline constexpr std::uint32_t kMsgScriptNumber = 901030;

// A count past the end, a missing terminator or inconsistent section sizes:
// the file cannot be read as what it claims to be.
inline void report_damaged(Messages& messages, std::string_view file_name) {
  messages.show_message_args(kMsgFileUnreadable, true, file_name);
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
