// The pack archives as one source of the lookup.
#pragma once

#include <string_view>

#include "resource/resource_handle.h"

namespace mireta::resource {

class PackSource {
 public:
  virtual ~PackSource() = default;
  // 2 found (the handle's pack fields and kind are set), 0 not found,
  // -2 a pack that the index points to cannot be opened.
  virtual int locate(std::string_view name, ResourceHandle& handle) const = 0;
  // Reads the entry the handle points to: 0 with the handle's size and data
  // set, -2 damaged, -3 cannot open or no memory. Reports its own messages.
  virtual int read(ResourceHandle& handle, std::string_view name) const = 0;
};

// No packs at all: nothing is ever found.
class NullPackSource final : public PackSource {
 public:
  int locate(std::string_view, ResourceHandle&) const override { return 0; }
  int read(ResourceHandle&, std::string_view) const override { return -2; }
};

}  // namespace mireta::resource
