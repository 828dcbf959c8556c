// Any bytes as CP932 text, and as a native path: conversions never fail and
// what comes out of the CP932 side is valid UTF-8 that converts back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/encoding.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string utf8 = mireta::platform::cp932_to_utf8(bytes);
  // U+FFFD has no CP932 form, so only replacement-free output must convert back.
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos && !mireta::platform::utf8_to_cp932(utf8))
    std::abort();
  mireta::platform::utf8_to_cp932_lossy(bytes);
  std::string native = mireta::platform::engine_to_native(bytes);
  mireta::platform::native_to_engine(native);
  return 0;
}
