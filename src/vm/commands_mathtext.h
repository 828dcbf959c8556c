// Handlers of the math, text and array commands.
#pragma once

namespace mireta::vm {

class Interpreter;

int cmd_math(Interpreter& in);       // slot 61 (commands_math.cpp)
int cmd_view_calc(Interpreter& in);  // slot 62 (commands_math.cpp)
int cmd_var_edit(Interpreter& in);   // slot 100 (var_edit.cpp)
int cmd_var_query(Interpreter& in);  // slot 101 (var_query.cpp)

}  // namespace mireta::vm
