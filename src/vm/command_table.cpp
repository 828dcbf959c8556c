// The standard command table: slot -> handler.
#include "base/message_numbers.h"
#include "vm/commands.h"
#include "vm/commands_mathtext.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

// Slots whose commands only decode and check their arguments.
template <std::uint8_t Slot>
int args_only(Interpreter& in) {
  return in.decode_arguments(Slot);
}

}  // namespace

int default_handler(Interpreter& in) {
  in.messages().show_message_at(msg::kEmptyCommandSlot, true);
  return -1;
}

int cmd_no_op(Interpreter&) {
  return 0;
}

void install_standard_handlers(std::array<Handler, qbn::kCommandSlots>& t) {
  t.fill(&default_handler);
  t[0] = &args_only<0>;
  t[7] = &args_only<7>;
  t[16] = &args_only<16>;
  t[67] = &args_only<67>;
  t[68] = &args_only<68>;
  t[69] = &args_only<69>;
  t[74] = &args_only<74>;
  t[86] = &args_only<86>;
  t[99] = &args_only<99>;
  for (std::size_t s : {9, 52, 75, 78, 80, 81, 82}) t[s] = &cmd_no_op;
  t[11] = &cmd_else_if;
  t[14] = &cmd_quit;
  t[15] = &cmd_switch_set;
  t[26] = &cmd_real_declare;
  t[29] = &cmd_frame_rate_set;
  t[43] = &cmd_jump;
  t[44] = &cmd_call;
  t[45] = &cmd_if;
  t[46] = &cmd_else;
  t[47] = &cmd_if_exit;
  t[48] = &cmd_if_repeat;
  t[49] = &cmd_end_if;
  t[50] = &cmd_input_set;
  t[51] = &cmd_int_declare;
  t[53] = &cmd_label_exists;
  t[54] = &cmd_let;
  t[56] = &cmd_loop;
  t[57] = &cmd_loop_break;
  t[58] = &cmd_loop_continue;
  t[59] = &cmd_loop_end;
  t[77] = &cmd_return;
  t[85] = &cmd_data_clear;
  t[90] = &cmd_str_declare;
  t[91] = &cmd_engine_set;
  t[92] = &cmd_script_info;
  t[93] = &cmd_task;
  t[94] = &cmd_task_end;
  t[95] = &cmd_task_query;
  t[102] = &cmd_wait;
  t[61] = &cmd_math;
  t[62] = &cmd_view_calc;
  t[100] = &cmd_var_edit;
  t[101] = &cmd_var_query;
}

}  // namespace mireta::vm
