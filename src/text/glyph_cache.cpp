/*
 * Keeps rasterised glyphs in a list ordered from most to least recently used, with a hash map from
 * each key to its list position. Lookups and reordering never copy glyphs, and the running byte
 * total decides when entries are evicted from the list's tail.
 */
#include "text/glyph_cache.h"

#include <functional>

namespace mireta::text {

std::size_t GlyphCache::KeyHash::operator()(const GlyphKey& key) const {
  std::uint64_t packed = static_cast<std::uint64_t>(key.code_point);
  // Code point takes the high bits, size X nine bits (enough for 0-256), then bold and smoothing
  // one bit each; face is mixed in separately.
  packed = packed << 9 | static_cast<std::uint64_t>(key.size_x);
  packed = packed << 2 | (key.bold ? 2u : 0u) | (key.smoothing ? 1u : 0u);
  return std::hash<std::uint64_t>{}(packed) ^ (std::hash<std::size_t>{}(key.face) * 31);
}

const CachedGlyph* GlyphCache::find(const GlyphKey& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  recent_.splice(recent_.begin(), recent_, found->second);
  return &found->second->second;
}

const CachedGlyph& GlyphCache::insert(const GlyphKey& key, CachedGlyph glyph) {
  if (const auto found = index_.find(key); found != index_.end()) {
    bytes_ -= found->second->second.bytes();
    recent_.erase(found->second);
    index_.erase(found);
  }
  bytes_ += glyph.bytes();
  recent_.emplace_front(key, std::move(glyph));
  index_.emplace(key, recent_.begin());
  while (bytes_ > byte_limit_ && recent_.size() > 1) {
    const Entry& oldest = recent_.back();
    bytes_ -= oldest.second.bytes();
    index_.erase(oldest.first);
    recent_.pop_back();
  }
  return recent_.front().second;
}

void GlyphCache::clear() {
  index_.clear();
  recent_.clear();
  bytes_ = 0;
}

}  // namespace mireta::text
