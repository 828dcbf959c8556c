#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/qbn_writer.h"
#include "vm/qbn_format.h"

namespace mireta::qbn_writer {
namespace {

struct SlotName {
  int slot;
  const char* name;
};

constexpr SlotName kSlotNames[] = {
    {0, "ARGS_ONLY_00"},
    {1, "LAYER_SET"},
    {2, "IMAGE_EFFECT"},
    {3, "LAYER_DELETE"},
    {4, "LAYER_GET"},
    {5, "CLIPBOARD_SET"},
    {6, "CLIPBOARD_GET"},
    {7, "ARGS_ONLY_07"},
    {8, "CSV_READ"},
    {9, "NO_OP_09"},
    {10, "MESSAGE_BOX"},
    {11, "ELSE_IF"},
    {12, "EMOTE_SET"},
    {13, "EMOTE_GET"},
    {14, "QUIT"},
    {15, "SWITCH_SET"},
    {16, "ARGS_ONLY_16"},
    {21, "FILE_OP"},
    {22, "FILE_QUERY"},
    {23, "FLASH_PLAY"},
    {24, "FLASH_CLOSE"},
    {25, "FLASH_GET"},
    {26, "REAL_DECLARE"},
    {27, "FONT_SET"},
    {28, "FONT_GET"},
    {29, "FRAME_RATE_SET"},
    {43, "JUMP"},
    {44, "CALL"},
    {45, "IF"},
    {46, "ELSE"},
    {47, "IF_EXIT"},
    {48, "IF_REPEAT"},
    {49, "END_IF"},
    {50, "INPUT_SET"},
    {51, "INT_DECLARE"},
    {52, "NO_OP_52"},
    {53, "LABEL_EXISTS"},
    {54, "LET"},
    {55, "LOAD_DATA"},
    {56, "LOOP"},
    {57, "LOOP_BREAK"},
    {58, "LOOP_CONTINUE"},
    {59, "LOOP_END"},
    {61, "MATH"},
    {62, "VIEW_CALC"},
    {63, "MENU_ITEM_SET"},
    {64, "POPUP_MENU"},
    {65, "MENU_ITEM_DELETE"},
    {66, "MENU_ITEM_GET"},
    {67, "ARGS_ONLY_67"},
    {68, "ARGS_ONLY_68"},
    {69, "ARGS_ONLY_69"},
    {70, "CURSOR_SET"},
    {71, "MOVIE_PLAY"},
    {72, "MOVIE_STOP"},
    {73, "MOVIE_GET"},
    {74, "ARGS_ONLY_74"},
    {75, "NO_OP_75"},
    {76, "REGISTRY_READ"},
    {77, "RETURN"},
    {78, "NO_OP_78"},
    {79, "MESSAGE_END"},
    {80, "NO_OP_80"},
    {81, "NO_OP_81"},
    {82, "NO_OP_82"},
    {84, "SAVE_DATA"},
    {85, "DATA_CLEAR"},
    {86, "ARGS_ONLY_86"},
    {87, "SOUND_SET"},
    {88, "SOUND_DELETE"},
    {89, "SOUND_GET"},
    {90, "STR_DECLARE"},
    {91, "ENGINE_SET"},
    {92, "SCRIPT_INFO"},
    {93, "TASK"},
    {94, "TASK_END"},
    {95, "TASK_QUERY"},
    {96, "MESSAGE_SETUP"},
    {97, "MESSAGE_GET"},
    {98, "TRAY_ICON_SET"},
    {99, "ARGS_ONLY_99"},
    {100, "VAR_EDIT"},
    {101, "VAR_QUERY"},
    {102, "WAIT"},
    {103, "WINDOW_SET"},
    {104, "WINDOW_HIDE"},
    {105, "WINDOW_GET"},
    {106, "MESSAGE_TEXT"},
    {107, "FRAMESEQ_SET"},
    {108, "FRAMESEQ_RELEASE"},
    {109, "FRAMESEQ_GET"},
    {110, "MESSAGE_VALUE"},
    {114, "SYSTEM_FUNCTION"},
};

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

std::vector<CommandSpec> standard_command_names() {
  std::vector<CommandSpec> defs(qbn::kCommandSlots);
  for (const SlotName& s : kSlotNames) defs[static_cast<std::size_t>(s.slot)].name = s.name;
  return defs;
}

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
