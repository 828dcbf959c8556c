// Lookup and reading of pack entries, with the messages of each failure.
#include "resource/pack_reader.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "platform/files.h"
#include "resource/pack_file.h"

namespace mireta::resource {
namespace {}  // namespace

// Returns 0 when the name is absent. When it is found, the handle is filled with the entry's
// position, pack number, kind and descriptor offset, and 2 is returned; no file is opened here.
int PackArchiveSource::locate(std::string_view name, ResourceHandle& handle) const {
  auto position = index_->find(name);
  if (!position) return 0;
  const PackIndexEntry& entry = index_->entries()[*position];
  handle.pack_entry = static_cast<std::int32_t>(*position);
  handle.pack_number = entry.pack;
  handle.kind = static_cast<FileKind>(entry.kind);
  handle.descriptor_offset = static_cast<std::int64_t>(entry.descriptor_offset());
  return 2;
}

int PackArchiveSource::read(ResourceHandle& handle, std::string_view name) const {
  const auto& packs = index_->packs();
  // The handle is checked before packs is indexed. A bad handle returns -2 without a message.
  if (handle.pack_number < 0 || static_cast<std::size_t>(handle.pack_number) >= packs.size() ||
      handle.descriptor_offset < 0) {
    return -2;
  }
  const RegisteredPack& pack = packs[static_cast<std::size_t>(handle.pack_number)];
  // Each read opens the pack file again.
  auto file = platform::open_random_access(pack.native_path);
  if (!file) {
    messages_.show_message_args(msg::kPackCannotOpen, true, pack.engine_path);
    return -3;
  }
  pack::EntryStatus status = pack::read_pack_entry(
      {file.get(), pack.base}, static_cast<std::uint64_t>(handle.descriptor_offset), handle.data);
  // The size is taken from data whatever the status, so after a failure it may count zeroed or
  // partly read bytes.
  handle.size = static_cast<std::int32_t>(handle.data.size());
  // -2 marks damage or inflation trouble; -3 marks a pack that cannot be opened, an unknown
  // compression or an oversized entry. Every failure shows its message before returning.
  switch (status) {
    case pack::EntryStatus::kOk:
      return 0;
    case pack::EntryStatus::kDamaged:
      messages_.show_message_args(msg::kDamagedPackEntry, true, pack.engine_path, name);
      return -2;
    case pack::EntryStatus::kBadCompression:
      messages_.show_message_args(msg::kPackCannotOpen, true, pack.engine_path);
      return -3;
    case pack::EntryStatus::kTooLarge:
      messages_.show_message_args(msg::kNoMemoryForFile, true, name);
      return -3;
    case pack::EntryStatus::kOutputTooSmall:
      messages_.show_message_args(msg::kInflateBufferTooSmall, true, name);
      return -2;
    case pack::EntryStatus::kInflaterFailed:
      messages_.show_message_args(msg::kNoMemoryToInflate, true, name);
      return -2;
  }
  // Reached only for a status value outside the enumeration.
  return -2;
}

}  // namespace mireta::resource
