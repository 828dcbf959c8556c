// The standard command table: slot -> handler.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "vm/commands.h"
#include "vm/commands_mathtext.h"
#include "vm/interpreter.h"

namespace mireta::vm {

namespace {

// Slots whose commands only decode and check their arguments.
Step args_only(Interpreter& in) {
  // Decoding reports bad arguments itself; next_or_error turns its result into continue or error,
  // and the decoded values are not used.
  return next_or_error(in.decode_arguments());
}

}  // namespace

Step default_handler(Interpreter& in) {
  // The message is shown with its position flag set, and the command ends with Step::kError.
  in.messages().show_message_at(msg::kEmptyCommandSlot, true);
  return Step::kError;
}

Step cmd_no_op(Interpreter&) {
  return Step::kNext;
}

void install_standard_handlers(std::array<Handler, qbn::kCommandSlots>& t) {
  using enum qbn::CommandSlot;
  // The fill must come first: every slot not assigned below keeps default_handler, and each later
  // assignment overwrites its own slot.
  t.fill(&default_handler);
  // These slots only have their arguments decoded and checked; the values are dropped.
  for (std::size_t s :
       {kSlotArgsOnly00, kSlotArgsOnly07, kSlotArgsOnly16, kSlotArgsOnly67, kSlotArgsOnly68,
        kSlotArgsOnly69, kSlotArgsOnly74, kSlotArgsOnly86, kSlotArgsOnly99})
    t[s] = &args_only;
  // These slots continue without reading their arguments.
  for (std::size_t s :
       {kSlotNoOp09, kSlotNoOp52, kSlotNoOp75, kSlotNoOp78, kSlotNoOp80, kSlotNoOp81, kSlotNoOp82})
    t[s] = &cmd_no_op;
  t[kSlotElseIf] = &cmd_else_if;
  t[kSlotQuit] = &cmd_quit;
  t[kSlotSwitchSet] = &cmd_switch_set;
  t[kSlotRealDeclare] = &cmd_real_declare;
  t[kSlotFrameRateSet] = &cmd_frame_rate_set;
  t[kSlotJump] = &cmd_jump;
  t[kSlotCall] = &cmd_call;
  t[kSlotIf] = &cmd_if;
  t[kSlotElse] = &cmd_else;
  t[kSlotIfExit] = &cmd_if_exit;
  t[kSlotIfRepeat] = &cmd_if_repeat;
  t[kSlotEndIf] = &cmd_end_if;
  t[kSlotInputSet] = &cmd_input_set;
  t[kSlotIntDeclare] = &cmd_int_declare;
  t[kSlotLabelExists] = &cmd_label_exists;
  t[kSlotLet] = &cmd_let;
  t[kSlotLoop] = &cmd_loop;
  t[kSlotLoopBreak] = &cmd_loop_break;
  t[kSlotLoopContinue] = &cmd_loop_continue;
  t[kSlotLoopEnd] = &cmd_loop_end;
  t[kSlotReturn] = &cmd_return;
  t[kSlotDataClear] = &cmd_data_clear;
  t[kSlotStrDeclare] = &cmd_str_declare;
  t[kSlotEngineSet] = &cmd_engine_set;
  t[kSlotScriptInfo] = &cmd_script_info;
  t[kSlotTask] = &cmd_task;
  t[kSlotTaskEnd] = &cmd_task_end;
  t[kSlotTaskQuery] = &cmd_task_query;
  t[kSlotWait] = &cmd_wait;
  t[kSlotMath] = &cmd_math;
  t[kSlotViewCalc] = &cmd_view_calc;
  t[kSlotVarEdit] = &cmd_var_edit;
  t[kSlotVarQuery] = &cmd_var_query;
}

}  // namespace mireta::vm
