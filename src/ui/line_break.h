// Wrapping text into lines by Japanese rules: a line may break between any
// two Japanese characters and at spaces between words, but no line starts
// with closing punctuation or a small kana (、。）」ー ぁ っ ...) and none
// ends with an opening bracket.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::ui {

bool cannot_start_line(char32_t ch);
bool cannot_end_line(char32_t ch);
// Whether a line may break between `before` and `after`.
bool can_break_between(char32_t before, char32_t after);

// Splits `text` at its line feeds ("\r\n" is one) and wraps each paragraph
// into lines no wider than `width` pixels as `advance` measures characters.
// Spaces where a line was wrapped are dropped. A character wider than the
// whole line gets a line of its own; the rules give way only when a line
// could not be broken otherwise.
std::vector<std::u32string> wrap_text(std::u32string_view text, int width,
                                      const std::function<int(char32_t)>& advance);

}  // namespace mireta::ui
