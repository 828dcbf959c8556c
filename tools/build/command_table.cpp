/*
 * Looks up commands by slot and by name in a vector of CommandSpec indexed by slot number, and
 * looks up keyword names and types within one spec. Name lookup takes the first definition with
 * that name before trying the "SLOT_n" form. The printing functions return a name only when
 * looking it up finds the same slot or keyword; otherwise they return the numbered form.
 * default_kind and default_aux supply the values the builder writes for what the source leaves
 * out.
 */
#include "build/command_table.h"

#include <algorithm>
#include <charconv>

#include "base/qbn_format.h"

namespace mireta::build {

bool is_declaration_slot(std::uint8_t slot) {
  return slot == qbn::kSlotRealDeclare || slot == qbn::kSlotIntDeclare ||
         slot == qbn::kSlotStrDeclare;
}

CommandTable::CommandTable(std::vector<qbn_writer::CommandSpec> definitions)
    : definitions_(std::move(definitions)) {}

const qbn_writer::CommandSpec* CommandTable::spec(std::uint8_t slot) const {
  return slot < definitions_.size() ? &definitions_[slot] : nullptr;
}

std::optional<std::uint8_t> CommandTable::find_command(std::string_view name) const {
  // An empty name matches nothing, so a definition with an empty name is never found by name.
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < definitions_.size(); ++i)
    if (definitions_[i].name == name) return static_cast<std::uint8_t>(i);
  constexpr std::string_view kSlotPrefix = "SLOT_";
  if (name.substr(0, kSlotPrefix.size()) != kSlotPrefix) return std::nullopt;
  const std::string_view digits = name.substr(kSlotPrefix.size());
  unsigned slot = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  // Rejects "SLOT_" with no digits, trailing characters as in "SLOT_7x", values above 255 such as
  // "SLOT_256", and numbers too large for unsigned, which from_chars reports as an error.
  if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || slot > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(slot);
}

std::string CommandTable::command_name(std::uint8_t slot) const {
  const qbn_writer::CommandSpec* s = spec(slot);
  // When two definitions share a name, only the first is found by it, so the later one prints as
  // "SLOT_n".
  if (s != nullptr && !s->name.empty() && find_command(s->name) == slot) return s->name;
  return "SLOT_" + std::to_string(slot);
}

std::optional<std::uint8_t> CommandTable::find_keyword(std::uint8_t slot,
                                                       std::string_view name) const {
  const qbn_writer::CommandSpec* s = spec(slot);
  if (s == nullptr) return std::nullopt;
  // The bound keeps every index within the uint8 keyword range.
  for (std::size_t i = 0; i < s->arguments.size() && i < 256; ++i)
    if (s->arguments[i].name == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::string CommandTable::keyword_name(std::uint8_t slot, std::uint8_t keyword) const {
  const qbn_writer::CommandSpec* s = spec(slot);
  if (s != nullptr && keyword < s->arguments.size()) {
    const std::string& name = s->arguments[keyword].name;
    if (!name.empty() && find_keyword(slot, name) == keyword) return name;
  }
  return "#" + std::to_string(keyword);
}

std::uint8_t CommandTable::keyword_type(std::uint8_t slot, std::uint8_t keyword) const {
  const qbn_writer::CommandSpec* s = spec(slot);
  if (s == nullptr || keyword >= s->arguments.size()) return 0;
  return s->arguments[keyword].type;
}

std::uint8_t default_kind(std::uint8_t keyword_type, bool real) {
  // Example: a text keyword given a real expression gets 4, and an integer keyword with an integer
  // expression gets 1.
  if (keyword_type == 1) return real ? 4 : 3;
  return real ? 2 : 1;
}

namespace {

// Highest keyword given in [first, first + 16), counted from 1.
std::uint8_t group_count(const std::vector<qbn_writer::ArgumentEntry>& args, int first) {
  int count = 0;
  // Example: keywords 1, 3 and 18 with first = 1 give a count of 3 for the first group and 2 for
  // the second.
  for (const qbn_writer::ArgumentEntry& a : args)
    if (a.keyword >= first && a.keyword < first + 16)
      count = std::max(count, a.keyword - first + 1);
  return static_cast<std::uint8_t>(count);
}

}  // namespace

std::uint16_t default_aux(std::uint8_t slot, const std::vector<qbn_writer::ArgumentEntry>& args) {
  // CALL's groups start at keyword 1, which leaves keyword 0 outside them; RETURN's groups start
  // at 0.
  const int first = slot == qbn::kSlotCall ? 1 : slot == qbn::kSlotReturn ? 0 : -1;
  if (first < 0) return 0;
  return qbn::pack_call_counts(
      {group_count(args, first), group_count(args, first + 16), group_count(args, first + 32)});
}

}  // namespace mireta::build
