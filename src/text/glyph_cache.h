// Rasterised characters kept for reuse, keyed by everything that changes the
// cell: face, size X, bold, smoothing and the character. The least recently
// used go first once the cells and their coverage pass a byte limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

#include "text/glyph_cell.h"
#include "text/glyph_copy.h"
#include "text/glyph_rasteriser.h"

namespace mireta::text {

struct GlyphKey {
  std::size_t face = 0;
  std::int32_t size_x = 0;  // kept to 0-256
  bool bold = false;
  bool smoothing = false;  // smoothing 1; every other value renders at size
  char32_t code_point = 0;
  bool operator==(const GlyphKey&) const = default;
};

struct CachedGlyph {
  GlyphCell cell;
  InkExtent ink;
  BlockCoverage coverage;  // of the cell at size X; left empty without smoothing

  std::size_t bytes() const { return cell.bits.size() + coverage.alphas.size(); }
};

class GlyphCache {
 public:
  static constexpr std::size_t kDefaultByteLimit = std::size_t{32} << 20;

  explicit GlyphCache(std::size_t byte_limit = kDefaultByteLimit) : byte_limit_(byte_limit) {}
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The cached glyph, now the most recently used; nullptr when absent.
  const CachedGlyph* find(const GlyphKey& key);
  // Stores a glyph, dropping the least recently used ones (never the new
  // one) while the cells pass the byte limit. The reference stays valid
  // until the next insert or clear.
  const CachedGlyph& insert(const GlyphKey& key, CachedGlyph glyph);
  void clear();

  std::size_t size() const { return index_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct KeyHash {
    std::size_t operator()(const GlyphKey& key) const;
  };
  using Entry = std::pair<GlyphKey, CachedGlyph>;

  std::size_t byte_limit_;
  std::size_t bytes_ = 0;
  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, KeyHash> index_;
};

}  // namespace mireta::text
