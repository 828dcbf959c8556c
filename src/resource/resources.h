// Finding and reading named files: the resident-file cache, the compiler's
// files, loose files and pack entries, in the engine's trial order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resource/compiler_files.h"
#include "resource/extension_order.h"
#include "resource/loose_files.h"
#include "resource/pack_source.h"
#include "resource/resident_cache.h"
#include "resource/resource_handle.h"

namespace mireta {
class Messages;
}

namespace mireta::resource {

// Where loose files live. Native folders are absolute; the save folder's
// engine form is what scripts see ("save\" or "Z:\...\").
struct ResourceFolders {
  std::string base_native;
  std::string save_native;
  std::string save_engine;
};

class Resources {
 public:
  Resources(Messages& messages, const ResourceFolders& folders);

  // Start-up settings; not changed while lookups run.
  void set_appended_pack_mode(bool on) { appended_pack_mode_ = on; }
  void set_extension_order(ExtensionOrder order) { extensions_ = std::move(order); }
  void set_pack_source(std::unique_ptr<PackSource> source);

  CompilerFiles& compiler_files() { return compiler_files_; }
  ResidentCache& cache() { return cache_; }
  const ResidentCache& cache() const { return cache_; }
  const ExtensionOrder& extension_order() const { return extensions_; }

  // `name` must be normalised. 1-4 the source that has it (handle filled),
  // 0 none has it (or the name is refused), -2 a pack cannot be opened.
  int locate_resource(std::string_view name, ResourceHandle& handle, bool derive_kind) const;
  // 0 with the handle's size and data set; -3 cannot open / no memory;
  // -2 damaged pack entry or a handle without a source. Errors are reported.
  int read_resource(ResourceHandle& handle, std::string_view name) const;
  // For script-given names: normalises, then tries the configured extensions
  // when the name has none for its class. 0 found (out_name holds the name
  // that was found), 1 not found, -1 error.
  int locate_with_fallback(std::string_view name, ResourceHandle& handle,
                           ResourceClass resource_class, std::string& out_name) const;
  // A fixed engine file, located and read with the standard reports
  // (104060 missing, 901040 pack cannot be opened; read errors as reported).
  std::optional<std::vector<std::uint8_t>> read_engine_file(std::string_view name) const;
  // The native path of a loose file only (packs and caches are not
  // searched): for files read as plain files, such as movies.
  std::optional<std::string> find_loose_file(std::string_view name) const {
    return loose_.find(name);
  }

 private:
  int locate_in_cache(std::string_view name, ResourceHandle& handle, bool derive_kind) const;
  int locate_in_compiler_files(std::string_view name, ResourceHandle& handle,
                               bool derive_kind) const;
  int locate_loose(std::string_view name, ResourceHandle& handle, bool derive_kind) const;
  int locate_in_packs(std::string_view name, ResourceHandle& handle, bool derive_kind) const;

  int read_loose(ResourceHandle& handle, std::string_view name) const;
  int read_compiler_file(ResourceHandle& handle, std::string_view name) const;
  int read_cached(ResourceHandle& handle, std::string_view name) const;
  int take_bytes(ResourceHandle& handle, std::vector<std::uint8_t> bytes,
                 std::string_view name) const;

  std::vector<std::string> candidates(const std::string& normalised,
                                      ResourceClass resource_class) const;

  Messages& messages_;
  LooseFiles loose_;
  bool appended_pack_mode_ = false;
  ExtensionOrder extensions_;
  CompilerFiles compiler_files_;
  ResidentCache cache_;
  std::unique_ptr<PackSource> packs_;
};

}  // namespace mireta::resource
