#include "base/qbn_format.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::qbn_writer {
namespace {

struct SystemArray {
  std::uint16_t first, last;  // variable numbers
  std::uint8_t value_type;
  std::uint32_t elements;
};

// System variables read with an element index other than 0.
constexpr SystemArray kSystemArrays[] = {
    {0, 0, 1, 16},     // local time and start-up time fields
    {1, 1, 1, 5},      // timers
    {12, 12, 3, 9},    // command-line arguments
    {14, 14, 3, 256},  // drop list
    {53, 53, 1, 32},     {54, 54, 2, 32},    {55, 55, 3, 32},  // call parameters
    {56, 59, 1, 32},                                           // parameter flags
    {60, 60, 1, 32},     {61, 61, 2, 32},    {62, 62, 3, 32},  // call results
    {63, 66, 1, 32},                                           // result flags
    {67, 67, 1, 32},     {68, 68, 2, 32},    {69, 69, 3, 32},  // task parameters
    {127, 127, 3, 256},                                        // one-byte texts
    {144, 144, 1, 1024},                                       // held frames of any input entry
    {276, 279, 1, 16},   {280, 280, 1, 512},                   // joystick directions and buttons
    {410, 413, 1, 16},   {414, 414, 1, 512}, {543, 546, 1, 16}, {547, 547, 1, 512},
};

}  // namespace

std::vector<DeclarationEntry> system_variable_declarations() {
  std::vector<DeclarationEntry> out;
  for (const SystemArray& a : kSystemArrays) {
    for (unsigned v = a.first; v <= a.last; ++v) {
      DeclarationEntry d;
      d.scope = 3;
      d.variable = static_cast<std::uint16_t>(v);
      d.value_type = a.value_type;
      d.dimensions = {a.elements};
      if (a.value_type == 3) d.text_expression = text_expression("");
      out.push_back(d);
    }
  }
  return out;
}

}  // namespace mireta::qbn_writer
