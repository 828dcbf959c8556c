// Decoded arguments: value slots 1-99 and the keyword map. Handlers read
// their arguments by keyword through the typed accessors; a keyword the
// command was written without reads as slot 0 (value 0, empty text).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vm/evaluator.h"

namespace mireta::vm {

struct ValueSlot {
  std::uint8_t keyword = 0;
  std::uint8_t kind = 0;
  std::uint8_t aux = 0;  // assignment operator
  std::uint32_t length = 0;
  std::uint32_t offset = 0;
  std::int64_t value = 0;
  VariableReference reference;
  ExpressionBytes raw;  // type 2 keywords: the expression, not evaluated
  CompactSite site;     // where that expression's compact forms are kept
  std::string text;     // kept across commands
};

class ValueSlots {
 public:
  static constexpr std::size_t kCount = 100;  // slot 0 and slots 1-99
  static constexpr std::size_t kKeywords = 100;

  // Clears the entries the last decoding wrote (all of them were written
  // through map()).
  void clear_map() {
    for (std::size_t i = 0; i < mapped_count_; ++i) map_[mapped_[i]] = 0;
    mapped_count_ = 0;
  }
  // Every slot and the map as at construction; the text buffers keep their
  // allocations.
  void restart() {
    for (ValueSlot& s : slots_) {
      std::string text = std::move(s.text);
      text.clear();
      s = ValueSlot{};
      s.text = std::move(text);
    }
    map_.fill(0);
    mapped_count_ = 0;
  }
  void map(std::size_t keyword, std::size_t slot) {
    if (map_[keyword] == 0) mapped_[mapped_count_++] = static_cast<std::uint8_t>(keyword);
    map_[keyword] = static_cast<std::uint8_t>(slot);
  }
  ValueSlot& slot(std::size_t i) { return slots_[i]; }

  bool given(std::size_t k) const { return k < kKeywords && map_[k] != 0; }
  const ValueSlot& keyword(std::size_t k) const { return slots_[given(k) ? map_[k] : 0]; }
  std::int64_t integer(std::size_t k) const { return keyword(k).value; }
  std::string_view text(std::size_t k) const { return keyword(k).text; }
  const VariableReference& reference(std::size_t k) const { return keyword(k).reference; }
  std::uint8_t op(std::size_t k) const { return keyword(k).aux; }
  // The low byte of an integer keyword.
  std::uint8_t low_byte(std::size_t k) const { return static_cast<std::uint8_t>(integer(k)); }

 private:
  std::array<ValueSlot, kCount> slots_{};
  std::array<std::uint8_t, kKeywords> map_{};
  std::array<std::uint8_t, kKeywords> mapped_{};  // keywords with a map entry
  std::size_t mapped_count_ = 0;
};

}  // namespace mireta::vm
