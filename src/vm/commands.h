// The command handlers of the interpreter's own command families and the
// standard command table.
#pragma once

#include <array>

#include "base/qbn_format.h"
#include "vm/task_record.h"

namespace mireta::vm {

class Interpreter;

// Fills every slot with its handler; slots without a command of their own
// get default_handler.
void install_standard_handlers(std::array<Handler, qbn::kCommandSlots>& table);

int default_handler(Interpreter& in);

// Flow control (commands_flow.cpp, commands_call.cpp).
int cmd_jump(Interpreter& in);
int cmd_call(Interpreter& in);
int cmd_return(Interpreter& in);
int cmd_if(Interpreter& in);
int cmd_else(Interpreter& in);
int cmd_else_if(Interpreter& in);
int cmd_end_if(Interpreter& in);
int cmd_if_exit(Interpreter& in);
int cmd_if_repeat(Interpreter& in);
int cmd_loop(Interpreter& in);
int cmd_loop_end(Interpreter& in);
int cmd_loop_break(Interpreter& in);
int cmd_loop_continue(Interpreter& in);
int cmd_label_exists(Interpreter& in);
int cmd_wait(Interpreter& in);
int cmd_quit(Interpreter& in);

// Tasks (commands_task.cpp).
int cmd_task(Interpreter& in);
int cmd_task_end(Interpreter& in);
int cmd_task_query(Interpreter& in);

// Assignment and declarations (commands_let.cpp, commands_declare.cpp).
int cmd_let(Interpreter& in);
int cmd_int_declare(Interpreter& in);
int cmd_real_declare(Interpreter& in);
int cmd_str_declare(Interpreter& in);

// Settings (commands_settings.cpp).
int cmd_input_set(Interpreter& in);
int cmd_switch_set(Interpreter& in);
int cmd_frame_rate_set(Interpreter& in);
int cmd_engine_set(Interpreter& in);
int cmd_data_clear(Interpreter& in);
int cmd_script_info(Interpreter& in);
int cmd_no_op(Interpreter& in);

}  // namespace mireta::vm
