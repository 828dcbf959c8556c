// Helpers shared by the layer and frame-sequence commands: layer paths with
// numbers, assignment operators with ranges, and result variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/image_commands.h"
#include "image/object_node.h"

namespace mireta::vm {
class ValueSlots;
}

namespace mireta::commands {

struct LayerTarget {
  std::string written;   // the name as the script gave it, number appended
  std::string resolved;  // from the display tree's top node
  bool is_group = false;
};

// Keyword `name_k`, with ".n" for keyword `number_k` when given, resolved
// against the display base path (no spaces). A number makes it a leaf.
// nullopt after the path's message.
std::optional<LayerTarget> layer_target(vm::Interpreter& in, std::size_t name_k,
                                        std::size_t number_k);
// The node the target names (leaf or layer set), or null; null with the
// quit flag set when an element on the way is missing.
image::ObjectNode* find_target(vm::Interpreter& in, const LayerTarget& target);
// A leaf named by a script path; `failed` after a message.
image::ObjectNode* find_leaf(vm::Interpreter& in, std::string_view path, bool& failed);

// Operators 0-4 (division by 0 keeps the current value); other codes keep it.
std::int64_t apply_operator(std::uint8_t op, std::int64_t current, std::int64_t value);
// Keyword k's operator and value applied to `current`.
std::int64_t operated(const vm::ValueSlots& s, std::size_t k, std::int64_t current);
std::int64_t operated(const vm::ValueSlots& s, std::size_t k, std::int64_t current,
                      std::int64_t low, std::int64_t high);
// A 64-bit value saturated into 32 bits.
std::int32_t saturate32(std::int64_t v);

// The variable named by keyword k receives a number (a real variable takes
// it as a real), a text, or its empty value. False after a message.
bool store_number(vm::Interpreter& in, std::size_t k, std::int64_t value);
bool store_text(vm::Interpreter& in, std::size_t k, std::string_view text);
bool clear_result(vm::Interpreter& in, std::size_t k);

std::string_view keyword_name(vm::Interpreter& in, std::uint8_t slot, std::size_t k);
ImageCommandServices* services(vm::Interpreter& in);
// Fatal 101250 naming the command and the layer.
void report_missing_layer(vm::Interpreter& in, std::uint8_t slot, std::string_view written);

}  // namespace mireta::commands
