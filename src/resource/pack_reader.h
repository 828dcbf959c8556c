// The pack archives as a lookup source: names are found in the merged index,
// entries are read from their pack (opened anew for every read).
#pragma once

#include <memory>
#include <string_view>

#include "resource/pack_index.h"
#include "resource/pack_source.h"

namespace mireta {
class Messages;
}

namespace mireta::resource {

class PackArchiveSource final : public PackSource {
 public:
  PackArchiveSource(std::shared_ptr<const PackIndex> index, Messages& messages)
      : index_(std::move(index)), messages_(messages) {}

  int locate(std::string_view name, ResourceHandle& handle) const override;
  int read(ResourceHandle& handle, std::string_view name) const override;

 private:
  std::shared_ptr<const PackIndex> index_;
  Messages& messages_;
};

}  // namespace mireta::resource
