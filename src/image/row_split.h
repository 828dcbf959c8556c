// How a whole-picture pass hands its rows to the pixel workers without the
// picture code knowing them: the splitter runs `run` over ranges that tile
// rows [0, count) exactly once each, on whichever threads it has, and
// returns when all are done. No splitter: one range on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace mireta::image {

using RowRangeFn = std::function<void(std::int32_t begin, std::int32_t end)>;
using RowSplitter = std::function<void(std::int32_t count, const RowRangeFn& run)>;

inline void split_rows(const RowSplitter* split, std::int64_t count, const RowRangeFn& run) {
  if (count <= 0) return;
  if (split != nullptr && *split) {
    (*split)(static_cast<std::int32_t>(count), run);
  } else {
    run(0, static_cast<std::int32_t>(count));
  }
}

}  // namespace mireta::image
