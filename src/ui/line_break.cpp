/*
 * Wraps text to a pixel width under Japanese line-breaking rules. Listed characters may not start
 * a line, others may not end one, and runs of letters from space-separated scripts are kept
 * together. wrap_text splits at line feeds, dropping a CR before each, and wraps every paragraph.
 * An empty paragraph gives one empty line.
 */
#include "ui/line_break.h"

#include <algorithm>

namespace mireta::ui {
namespace {

constexpr std::u32string_view kNoStart =
    U"、。，．,.)]}）］｝〕〉》」』】〙〗〟’”｠»"
    U"ゝゞーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎゕゖㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ々〻"
    U"‐゠–〜～?!？！‼⁇⁈⁉・:;：；/／"
    U"ｧｨｩｪｫｯｬｭｮｰ｡｣､･";
constexpr std::u32string_view kNoEnd = U"([{（［｛〔〈《「『【〘〖〝‘“｟«｢";

bool is_space(char32_t ch) {
  return ch == U' ' || ch == U'\t' || ch == U'\u3000';
}

// Letters, digits and the like of scripts that separate words with spaces.
bool is_word_char(char32_t ch) {
  if (is_space(ch)) return false;
  if (ch < 0x80) return true;
  // Non-ASCII characters below the CJK blocks count as word characters, except the general
  // punctuation range. CJK characters may break anywhere.
  return ch < 0x2E80 && !(ch >= 0x2000 && ch <= 0x206F);  // before the CJK blocks
}

}  // namespace

bool cannot_start_line(char32_t ch) {
  return kNoStart.find(ch) != std::u32string_view::npos;
}
bool cannot_end_line(char32_t ch) {
  return kNoEnd.find(ch) != std::u32string_view::npos;
}

bool can_break_between(char32_t before, char32_t after) {
  // A break after a space is allowed unless the next character may not start a line.
  if (is_space(before)) return !cannot_start_line(after);
  if (is_space(after)) return false;  // the break comes after the spaces
  if (cannot_end_line(before) || cannot_start_line(after)) return false;
  return !(is_word_char(before) && is_word_char(after));
}

namespace {

void wrap_paragraph(std::u32string_view p, int width, const std::function<int(char32_t)>& advance,
                    std::vector<std::u32string>& lines) {
  if (p.empty()) {
    lines.emplace_back();
    return;
  }
  std::size_t start = 0;
  while (true) {
    // How many characters fit from `start`.
    int used = 0;
    std::size_t end = start;
    while (end < p.size()) {
      const int a = advance(p[end]);
      // At least one character is always taken, so a character wider than the line still makes
      // progress. A space never causes the overflow, so trailing spaces hang past the width.
      if (used + a > width && end > start && !is_space(p[end])) break;
      used += a;
      ++end;
    }
    if (end >= p.size()) {
      lines.emplace_back(p.substr(start));
      return;
    }
    // The last allowed break at or before `end`; else the last one of any
    // kind; else where the line overflowed.
    std::size_t cut = 0;
    // Searches back from the overflow point for the nearest break the rules allow.
    for (std::size_t k = end; k > start; --k) {
      if (can_break_between(p[k - 1], p[k])) {
        cut = k;
        break;
      }
    }
    if (cut == 0) {
      // The second search ignores the start and end rules and only avoids splitting a word or
      // landing before a space.
      for (std::size_t k = end; k > start; --k) {
        if (!(is_word_char(p[k - 1]) && is_word_char(p[k])) && !is_space(p[k])) {
          cut = k;
          break;
        }
      }
    }
    // A zero cut means nothing was found, since every k tried is above start. The line then breaks
    // where it overflowed.
    if (cut == 0) cut = end;
    std::size_t line_end = cut;
    while (line_end > start && is_space(p[line_end - 1])) --line_end;
    lines.emplace_back(p.substr(start, line_end - start));
    start = cut;
    while (start < p.size() && is_space(p[start])) ++start;
    if (start >= p.size()) return;
  }
}

}  // namespace

std::vector<std::u32string> wrap_text(std::u32string_view text, int width,
                                      const std::function<int(char32_t)>& advance) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t feed = text.find(U'\n', start);
    std::size_t end = feed == std::u32string_view::npos ? text.size() : feed;
    std::size_t content_end = end;
    if (content_end > start && text[content_end - 1] == U'\r') --content_end;
    std::vector<std::u32string> para;
    // The width is kept at least 1, so a zero or negative width still wraps a character per line.
    wrap_paragraph(text.substr(start, content_end - start), std::max(1, width), advance, para);
    lines.insert(lines.end(), para.begin(), para.end());
    if (feed == std::u32string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace mireta::ui
