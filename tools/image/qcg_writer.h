// Writes .qcg pictures: raw, or two zlib parts split at half the rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mireta::image::qcg {

// `pixels` holds width x height B,G,R,A pixels, top row first.
std::vector<std::uint8_t> write_qcg(std::int32_t width, std::int32_t height,
                                    std::span<const std::uint8_t> pixels, bool compressed);

}  // namespace mireta::image::qcg
