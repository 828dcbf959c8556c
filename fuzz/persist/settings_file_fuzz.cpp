// qscfg.dat / qssfs.dat bytes of any length: values stay within their lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "persist/user_settings.h"

// The same bytes go through both parsers; any value outside its allowed set aborts, which the
// fuzzer reports as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  mireta::persist::UserSettings s = mireta::persist::parse_user_settings(bytes);
  if (s.scale_mode < 0 || s.scale_mode > 3) std::abort();
  if (s.gpu_quality < 0 || s.gpu_quality > 3) std::abort();
  // The worker limit is a two-value set, 1 or 4, not a range.
  if (s.worker_limit != 1 && s.worker_limit != 4) std::abort();
  if (s.word15 < 0 || s.word15 > 2) std::abort();
  int mode = mireta::persist::parse_save_location_mode(bytes);
  if (mode < 0 || mode > 3) std::abort();
  return 0;
}
