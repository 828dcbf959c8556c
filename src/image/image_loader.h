// The entry point of the image commands: find a picture by script name,
// decode it by kind and normalise its transparent pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/pixel_image.h"

namespace mireta {
class Messages;
}
namespace mireta::platform {
class Clock;
}
namespace mireta::resource {
class Resources;
}

namespace mireta::image {

class ImageLoader {
 public:
  // `load_command_name` is the name of the image-loading command (slot 1),
  // used in the report for a kind without a decoder.
  ImageLoader(const resource::Resources& resources, Messages& messages, platform::Clock& clock,
              std::string load_command_name);

  // Workers that may inflate a .qcg's two parts at once (1 = sequential).
  void set_workers(int workers) { workers_ = workers; }

  // 0 success (a missing file gives a 1 x 1 transparent picture), -1 failure.
  int load_image_file(PixelImage& image, std::string_view script_name);
  // As above; `found_name` receives the name the picture was found under
  // (empty for the missing-file picture).
  int load_image_file(PixelImage& image, std::string_view script_name, std::string& found_name);

  // Millisecond time of the last successful load (frame pacing).
  std::uint32_t last_load_ms() const { return last_load_ms_; }

 private:
  int decode(int kind, const std::vector<std::uint8_t>& bytes, PixelImage& image,
             std::string_view name);

  const resource::Resources& resources_;
  Messages& messages_;
  platform::Clock& clock_;
  std::string load_command_name_;
  int workers_ = 1;
  std::uint32_t last_load_ms_ = 0;
};

}  // namespace mireta::image
