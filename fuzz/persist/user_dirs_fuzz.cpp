// user-dirs.dirs text: a value found is always an absolute path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persist/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // When no value comes back, both checks below are skipped.
  auto value = mireta::persist::parse_user_dir(text, "XDG_DOCUMENTS_DIR", "/home/ann");
  if (value && (value->empty() || value->front() != '/')) std::abort();
  // An embedded NUL byte would cut the path short in C-string file calls, so a found value must
  // contain none.
  if (value && value->find('\0') != std::string::npos) std::abort();
  return 0;
}
