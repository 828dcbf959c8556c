// The standard command-definition table written into qsc.qbn: the name of
// every command slot and, for the commands built so far, their keywords with
// types and check codes. The keyword index of an argument is its position.
// This is the one place that defines the table; extend it here.
#include <string>

#include "qbn_writer/qbn_writer.h"
#include "base/qbn_format.h"

namespace mireta::qbn_writer {
namespace {

constexpr std::uint8_t kInt = 0;
constexpr std::uint8_t kText = 1;
constexpr std::uint8_t kRaw = 2;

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

struct Keyword {
  const char* name;
  std::uint8_t type;
  std::uint8_t check = 0;
};

using Keywords = std::vector<ArgumentSpec>;

Keywords keywords(std::initializer_list<Keyword> list) {
  Keywords out;
  for (const Keyword& k : list) out.push_back({k.name, k.type, k.check});
  return out;
}

// Appends `prefix`1 .. `prefix`count.
void numbered(Keywords& out, const char* prefix, int count, std::uint8_t type) {
  for (int i = 1; i <= count; ++i) out.push_back({prefix + std::to_string(i), type, 0});
}

// Fills positions up to `index` (exclusive) with placeholder keywords "kN".
void pad_to(Keywords& out, std::size_t index) {
  while (out.size() < index) out.push_back({"k" + std::to_string(out.size()), kInt, 0});
}

Keywords call_keywords() {
  Keywords k = keywords({{"label", kText}});
  numbered(k, "int", 16, kInt);
  numbered(k, "real", 16, kRaw);
  numbered(k, "text", 16, kText);
  return k;
}

Keywords return_keywords() {
  Keywords k;
  numbered(k, "int", 16, kInt);
  numbered(k, "real", 16, kRaw);
  numbered(k, "text", 16, kText);
  return k;
}

Keywords task_keywords() {
  Keywords k = keywords({{"name", kText}, {"run_a", kInt}, {"run_b", kInt}, {"order", kInt}});
  numbered(k, "int", 10, kInt);
  numbered(k, "real", 10, kInt);  // integer values, converted to doubles by TASK
  pad_to(k, 34);
  k.push_back({"label", kText, 0});
  k.push_back({"state", kText, 0});
  pad_to(k, 37);
  k.push_back({"run_now", kInt, 0});
  return k;
}

Keywords task_query_keywords() {
  return keywords({{"name", kText},
                   {"result", kInt},
                   {"exists", kInt},
                   {"run_a", kInt},
                   {"run_b", kInt},
                   {"order", kInt},
                   {"script_name", kInt},
                   {"script_number", kInt},
                   {"line", kInt},
                   {"base_script_name", kInt},
                   {"base_script_number", kInt},
                   {"base_line", kInt},
                   {"block_id1", kInt},
                   {"block_id2", kInt},
                   {"k14", kInt},
                   {"k15", kInt},
                   {"if_depth", kInt},
                   {"call_depth", kInt},
                   {"loop_depth", kInt},
                   {"state", kInt}});
}

Keywords switch_keywords() {
  Keywords k = keywords({{"k0", kInt}, {"k1", kInt}});
  numbered(k, "switch", 98, kInt);  // keyword k sets engine switch k - 1
  return k;
}

Keywords layer_set_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"show", kInt},
                   {"alpha", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"order", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"k9", kInt},
                   {"k10", kInt},
                   {"texture_slot", kInt},
                   {"texture", kInt},
                   {"capture", kInt},
                   {"refresh", kInt},
                   {"x100", kInt},
                   {"y100", kInt},
                   {"scale_x", kInt},
                   {"scale_y", kInt},
                   {"angle_x", kInt},
                   {"angle_y", kInt},
                   {"angle_z", kInt},
                   {"origin_x", kInt},
                   {"origin_y", kInt},
                   {"gpu1", kInt},
                   {"gpu2", kInt},
                   {"gpu3", kInt},
                   {"tint_level", kInt},
                   {"tint_colour", kInt},
                   {"flag", kInt},
                   {"second_source", kText},
                   {"fade", kInt},
                   {"reuse_buffer", kInt},
                   {"file", kText},
                   {"share", kText},
                   {"alpha_from", kText},
                   {"k36", kInt},
                   {"mask_level", kInt},
                   {"mask", kText},
                   {"mask_number", kInt},
                   {"mask_softness", kInt},
                   {"blend", kInt},
                   {"k42", kInt},
                   {"user1", kInt},
                   {"user2", kInt}});
}

Keywords layer_get_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"exists", kInt},
                   {"show", kInt},
                   {"alpha", kInt},
                   {"x", kInt},
                   {"y", kInt},
                   {"order", kInt},
                   {"k8", kInt},
                   {"mask_level", kInt},
                   {"mask", kInt},
                   {"mask_softness", kInt},
                   {"blend", kInt},
                   {"width", kInt},
                   {"height", kInt},
                   {"x100", kInt},
                   {"y100", kInt},
                   {"scale_x", kInt},
                   {"scale_y", kInt},
                   {"gpu1", kInt},
                   {"gpu2", kInt},
                   {"gpu3", kInt},
                   {"gpu_kind", kInt},
                   {"window_colour", kInt},
                   {"window_alpha", kInt},
                   {"window_pixel", kInt},
                   {"colour", kInt},
                   {"edge", kInt},
                   {"user1", kInt},
                   {"user2", kInt},
                   {"result", kInt},
                   {"point_x", kInt},
                   {"point_y", kInt}});
}

Keywords frameseq_get_keywords() {
  return keywords({{"name", kText},
                   {"number", kInt},
                   {"result", kInt},
                   {"count", kInt},
                   {"value1", kInt},
                   {"value2", kInt},
                   {"value3", kInt}});
}

Keywords math_keywords() {
  return keywords({{"result", kInt}, {"a", kRaw},    {"b", kRaw},     {"text", kText},
                   {"sin", kInt},    {"asin", kInt}, {"sinh", kInt},  {"cos", kInt},
                   {"acos", kInt},   {"cosh", kInt}, {"tan", kInt},   {"atan", kInt},
                   {"atan2", kInt},  {"tanh", kInt}, {"value", kInt}, {"abs", kInt},
                   {"exp", kInt},    {"log", kInt},  {"log10", kInt}, {"pow", kInt},
                   {"random", kInt}, {"crc32", kInt}});
}

Keywords var_edit_keywords() {
  Keywords k = keywords({{"source", kInt},
                         {"dest", kInt},
                         {"delete_range", kInt},
                         {"substring", kInt},
                         {"start", kInt},
                         {"length", kInt},
                         {"convert", kInt},
                         {"upper_ascii", kInt},
                         {"upper", kInt},
                         {"lower_ascii", kInt},
                         {"lower", kInt},
                         {"to_full", kInt},
                         {"to_half", kInt},
                         {"resize", kInt},
                         {"insert_at", kInt},
                         {"delete_at", kInt},
                         {"reset", kInt}});
  numbered(k, "int_kind", 4, kInt);  // keywords 17-28: kinds reset by value type
  numbered(k, "real_kind", 4, kInt);
  numbered(k, "text_kind", 4, kInt);
  return k;
}

Keywords var_query_keywords() {
  Keywords k = keywords({{"variable", kInt},
                         {"result", kInt},
                         {"type", kInt},
                         {"char_class", kInt},
                         {"dimensions", kInt}});
  for (int d = 0; d < 8; ++d) k.push_back({"size" + std::to_string(d), kInt, 0});
  k.push_back({"length", kInt, 0});
  k.push_back({"search", kInt, 0});
  k.push_back({"int_value", kInt, 0});
  k.push_back({"real_value", kInt, 0});
  k.push_back({"text_value", kText, 0});
  k.push_back({"start", kInt, 0});
  return k;
}

// SAVE_DATA: keywords 6-17 choose all variables of one kind and type.
Keywords save_data_keywords() {
  Keywords k = keywords({{"file", kText},
                         {"slot", kInt},
                         {"block", kInt},
                         {"variable", kInt},
                         {"layer", kText},
                         {"number", kInt}});
  numbered(k, "int_kind", 4, kInt);
  numbered(k, "real_kind", 4, kInt);
  numbered(k, "text_kind", 4, kInt);
  return k;
}

struct SlotKeywords {
  int slot;
  Keywords (*make)();
};

const SlotKeywords kSlotKeywords[] = {
    {1, layer_set_keywords},
    {3,
     [] {
       return keywords({{"name", kText}, {"number", kInt}});
     }},
    {4, layer_get_keywords},
    {11,
     [] {
       return keywords({{"condition", kInt}, {"next", kRaw}});
     }},
    {14,
     [] {
       return keywords({{"restart", kInt}});
     }},
    {15, switch_keywords},
    {26,
     [] {
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {29,
     [] {
       return keywords({{"fps", kInt}, {"skip", kInt}});
     }},
    {43,
     [] {
       return keywords({{"label", kText}});
     }},
    {44, call_keywords},
    {45,
     [] {
       return keywords({{"condition", kInt}, {"else", kRaw}, {"end", kRaw}});
     }},
    {47,
     [] {
       return keywords({{"count", kInt}});
     }},
    {48,
     [] {
       return keywords({{"count", kInt}});
     }},
    {50,
     [] {
       return keywords({{"keyboard", kInt}, {"joystick", kInt}, {"mouse", kInt}});
     }},
    {51,
     [] {
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {53,
     [] {
       return keywords({{"label", kText}, {"result", kInt}, {"store", kInt}});
     }},
    {54,
     [] {
       return keywords({{"target", kInt}, {"value", kInt}});
     }},
    {55,
     [] {
       return keywords({{"file", kText},
                        {"slot", kInt},
                        {"block", kInt},
                        {"variable", kInt},
                        {"layer", kText},
                        {"number", kInt}});
     }},
    {56,
     [] {
       return keywords({{"count", kInt}, {"end", kRaw}});
     }},
    {57,
     [] {
       return keywords({{"count", kInt}});
     }},
    {58,
     [] {
       return keywords({{"count", kInt}});
     }},
    {61, math_keywords},
    {62,
     [] {
       return keywords({{"int_params", kInt}, {"real_params", kInt}});
     }},
    {77, return_keywords},
    {84, save_data_keywords},
    {90,
     [] {
       return keywords({{"variable", kRaw}, {"value", kRaw}});
     }},
    {91,
     [] {
       return keywords({{"no_screensaver", kInt},
                        {"run_inactive", kInt},
                        {"width", kInt},
                        {"height", kInt},
                        {"timer1", kInt},
                        {"timer2", kInt},
                        {"timer3", kInt},
                        {"timer4", kInt}});
     }},
    {92,
     [] {
       return keywords({{"name", kInt},
                        {"count", kInt},
                        {"value", kInt},
                        {"emote", kInt},
                        {"index", kInt},
                        {"result", kInt}});
     }},
    {93, task_keywords},
    {94,
     [] {
       return keywords({{"name", kText}});
     }},
    {95, task_query_keywords},
    {100, var_edit_keywords},
    {101, var_query_keywords},
    {102,
     [] {
       return keywords({{"frames", kInt}, {"ms", kInt}});
     }},
    {107,
     [] {
       return keywords({{"name", kText}, {"number", kInt}, {"file", kText}, {"frame", kInt}});
     }},
    {108,
     [] {
       return keywords({{"name", kText}, {"number", kInt}});
     }},
    {109, frameseq_get_keywords},
};

}  // namespace

std::vector<CommandSpec> standard_command_definitions() {
  std::vector<CommandSpec> defs(qbn::kCommandSlots);
  for (const SlotName& s : kSlotNames) defs[static_cast<std::size_t>(s.slot)].name = s.name;
  for (const SlotKeywords& s : kSlotKeywords)
    defs[static_cast<std::size_t>(s.slot)].arguments = s.make();
  return defs;
}

std::vector<CommandSpec> standard_command_names() {
  std::vector<CommandSpec> defs = standard_command_definitions();
  for (CommandSpec& d : defs) d.arguments.clear();
  return defs;
}

}  // namespace mireta::qbn_writer
