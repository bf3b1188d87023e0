#pragma once
// Skin cells prepared at their destination size, kept as premultiplied
// bitmaps: a repaint then copies pixels instead of building scratch bitmaps
// and stretching the image every time.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Everything the prepared pixels depend on. Two draws with equal keys give
// equal pixels, whichever skin object asks.
struct SWComposeKey {
  const void* image = nullptr;
  // Cell, destination size, rule parameters, opacity, DPI, frame...
  std::array<int32_t, 28> values{};
  // Sampling modes of the surface the cell goes to.
  int32_t quality = 0;
  bool operator<(const SWComposeKey& o) const {
    if (image != o.image) return image < o.image;
    if (values != o.values) return values < o.values;
    return quality < o.quality;
  }
};

// A prepared cell: its pixels and where they sit relative to the
// destination's top-left corner (pieces may reach outside it).
struct SWComposed {
  // Premultiplied BGRA rows of bounds.Width pixels; the bitmap draws into
  // them, and a surface that reaches its target's bits blends them itself.
  std::vector<uint32_t> pixels;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  Gdiplus::Rect bounds;
};

// Process-wide, least recently used entries go first once the pixels held
// pass the budget.
class CSWComposeCache {
 public:
  static CSWComposeCache& Instance();
  std::shared_ptr<const SWComposed> Find(const SWComposeKey& key);
  void Insert(const SWComposeKey& key, std::shared_ptr<const SWComposed> entry);
  void Clear();
  // Off: every draw builds its pieces anew (comparisons, troubleshooting).
  void SetEnabled(bool enabled);
  bool Enabled() const;
  size_t Bytes() const;
  size_t Count() const;
  static constexpr size_t kBudgetBytes = 48u << 20;

 private:
  CSWComposeCache();
  ~CSWComposeCache();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
