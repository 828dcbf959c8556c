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

Step default_handler(Interpreter& in);

// Flow control (commands_flow.cpp, commands_call.cpp).
Step cmd_jump(Interpreter& in);
Step cmd_call(Interpreter& in);
Step cmd_return(Interpreter& in);
Step cmd_if(Interpreter& in);
Step cmd_else(Interpreter& in);
Step cmd_else_if(Interpreter& in);
Step cmd_end_if(Interpreter& in);
Step cmd_if_exit(Interpreter& in);
Step cmd_if_repeat(Interpreter& in);
Step cmd_loop(Interpreter& in);
Step cmd_loop_end(Interpreter& in);
Step cmd_loop_break(Interpreter& in);
Step cmd_loop_continue(Interpreter& in);
Step cmd_label_exists(Interpreter& in);
Step cmd_wait(Interpreter& in);
Step cmd_quit(Interpreter& in);

// Tasks (commands_task.cpp).
Step cmd_task(Interpreter& in);
Step cmd_task_end(Interpreter& in);
Step cmd_task_query(Interpreter& in);

// Assignment and declarations (commands_let.cpp, commands_declare.cpp).
Step cmd_let(Interpreter& in);
Step cmd_int_declare(Interpreter& in);
Step cmd_real_declare(Interpreter& in);
Step cmd_str_declare(Interpreter& in);

// Settings (commands_settings.cpp).
Step cmd_input_set(Interpreter& in);
Step cmd_switch_set(Interpreter& in);
Step cmd_frame_rate_set(Interpreter& in);
Step cmd_engine_set(Interpreter& in);
Step cmd_data_clear(Interpreter& in);
Step cmd_script_info(Interpreter& in);
Step cmd_no_op(Interpreter& in);

}  // namespace mireta::vm
