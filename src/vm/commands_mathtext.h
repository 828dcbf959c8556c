// Handlers of the math, text and array commands.
#pragma once

#include "vm/task_record.h"

namespace mireta::vm {

class Interpreter;

Step cmd_math(Interpreter& in);       // MATH (commands_math.cpp)
Step cmd_view_calc(Interpreter& in);  // VIEW_CALC (commands_math.cpp)
Step cmd_var_edit(Interpreter& in);   // VAR_EDIT (var_edit.cpp)
Step cmd_var_query(Interpreter& in);  // VAR_QUERY (var_query.cpp)

}  // namespace mireta::vm
