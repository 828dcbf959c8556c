// The engine's own message texts (CP932 bytes): the built-in numbered
// messages, the position header and the library notices.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mireta::message_texts {

// The built-in text of `number`, or nullopt when the number has none.
std::optional<std::string_view> builtin_text(std::uint32_t number);

// The text shown for a number found neither built in nor in qse.qbn.
std::string_view internal_error_text();

// Heads a message raised while a task runs; takes the script name (%s) and line (%d).
std::string_view position_header_format();

// Message 100000: one block per third-party library the program links.
std::string_view library_notices();

}  // namespace mireta::message_texts
