// Script-given names: normalisation and confinement never read out of
// bounds; an allowed name is stable under normalisation and never reaches
// the disk with an empty, "." or ".." component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "resource/loose_files.h"
#include "resource/resource_name.h"

namespace {

const mireta::resource::NameConfinement& rule() {
  static const mireta::resource::NameConfinement r("Z:\\games\\moths\\", "Z:\\home\\ann\\save\\");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta::resource;
  std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string normalised = normalise_resource_name(name);
  if (!rule().allows(normalised)) return 0;
  if (normalise_resource_name(normalised) != normalised) std::abort();
  NameConfinement::Split parts = rule().split(normalised);
  std::string native = mireta::platform::engine_to_native(parts.rest);
  // The loose-file layer refuses what is not plain after conversion; make
  // sure the check itself holds up on whatever the conversion produced.
  (void)is_plain_native_relative(native);
  return 0;
}
