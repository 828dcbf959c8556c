// The parts of VAR_EDIT: number/text conversion and text edits (var_edit.cpp),
// array resizing, insertion, deletion and the reset of global variables
// (var_edit_arrays.cpp). Each returns kNext, or kError after its message.
#pragma once

#include "vm/interpreter.h"

namespace mireta::vm::var_edit {

enum Keyword : std::size_t {
  kSource = 0,
  kDestination = 1,
  kDeleteRange = 2,
  kSubstring = 3,
  kStart = 4,
  kLength = 5,
  kConvert = 6,
  kUpperAscii = 7,
  kUpper = 8,
  kLowerAscii = 9,
  kLower = 10,
  kToFull = 11,
  kToHalf = 12,
  kResize = 13,
  kInsert = 14,
  kDelete = 15,
  kReset = 16,
  kFirstMask = 17,  // 17-20 integer, 21-24 real, 25-28 text records
};

Step resize(Interpreter& in, std::uint32_t v);
Step insert(Interpreter& in, std::uint32_t v);
Step remove(Interpreter& in, std::uint32_t v);
Step reset_globals(Interpreter& in);

}  // namespace mireta::vm::var_edit
