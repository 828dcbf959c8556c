// Windows build number -> operating-system code.
#include "engine/os_code.h"

namespace mireta {
namespace {

// One row of the build table: an exact build number and its code.
struct BuildCode {
  std::uint16_t build;
  std::uint8_t code;
};

// Searched linearly for an exact match; the rows are not sorted by build, and several builds share
// one code.
constexpr BuildCode kBuildCodes[] = {
    {950, 1},   {1111, 2},  {1212, 3},  {1214, 4},  {1057, 12}, {1381, 13}, {1998, 20}, {2222, 21},
    {3000, 30}, {2195, 40}, {2211, 45}, {2223, 45}, {2239, 45}, {2247, 45}, {2250, 45}, {2257, 45},
    {2600, 50}, {3790, 60}, {5219, 65}, {5260, 65}, {5270, 65}, {5381, 65}, {5384, 65}, {5536, 65},
    {5568, 65}, {5600, 65}, {5743, 65}, {6801, 80}, {7000, 80}, {7100, 80}, {7600, 80}, {8158, 90},
    {8250, 90}, {8375, 90}, {9200, 90}, {9374, 91}, {9600, 91},
};

}  // namespace

std::uint8_t os_code_from_build(std::optional<std::uint16_t> build) {
  if (!build) return kUnknownOsCode;
  // Checked before the table: 6001 gives 70, 2223 gives 45 from the table, and an unlisted 1234
  // gives 255.
  if (*build >= 6000 && *build <= 6002) return 70;
  for (const BuildCode& entry : kBuildCodes) {
    if (entry.build == *build) return entry.code;
  }
  return kUnknownOsCode;
}

}  // namespace mireta
