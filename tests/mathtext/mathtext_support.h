// Shared helpers of the math and text command tests.
#pragma once

#include <string>

#include "interp/interp_test_support.h"
#include "platform/encoding.h"

namespace mireta::vm::testing {

// CP932 bytes of a UTF-8 literal.
inline std::string sj(const std::string& utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

}  // namespace mireta::vm::testing
