#include "skinui/swskin.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>

#include "common/log.h"
#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/imagecache.h"

using Gdiplus::Rect;

namespace {

const PROPID kFrameDelayTag = 0x5100;

int32_t Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

Rect R(int64_t x, int64_t y, int64_t w, int64_t h) { return Rect(Clamp(x), Clamp(y), Clamp(w), Clamp(h)); }

bool Drawable(const Rect& r) { return r.Width > 0 && r.Height > 0; }

// A piece straight from the image; a non-positive size is skipped (it would
// be drawn mirrored).
// False when a repaint clip leaves nothing of dst to draw.
bool Visible(ISWSurface& s, const Rect& dst) {
  Rect clip;
  return !s.ClipBounds(&clip) || clip.IntersectsWith(dst);
}

void Piece(ISWSurface& s, Gdiplus::Image* img, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  if (Drawable(dst) && Drawable(src) && Visible(s, dst)) s.DrawImage(img, dst, src, wrap, opacity);
}

// Draws `src` of a scratch surface into dst with `wrap`; a one-to-one tiled
// piece is cut to the repainted area: the same pixels for far less work.
void FinalPiece(ISWSurface& s, ISWSurface& temp, const Rect& dst, const Rect& finalSrc, SWWrap wrap) {
  if (!Drawable(finalSrc)) return;
  Rect d = dst, src = finalSrc, clip;
  if (wrap == SWWrap::Tile && src.Width == d.Width && src.Height == d.Height && s.ClipBounds(&clip) &&
      Rect::Intersect(clip, clip, d)) {
    src.X += clip.X - d.X;
    src.Y += clip.Y - d.Y;
    src.Width = clip.Width;
    src.Height = clip.Height;
    d = clip;
  }
  s.DrawTemp(temp, d, src, wrap, 1.0f);
}

// A piece through a scratch surface of tw x th filled from the image, then
// drawn with `finalSrc` of it into dst.
void TempPiece(ISWSurface& s, Gdiplus::Image* img, int32_t tw, int32_t th, const Rect& fillSrc, const Rect& dst,
               const Rect& finalSrc, SWWrap finalWrap, float opacity) {
  if (!Drawable(dst) || !Drawable(fillSrc) || tw <= 0 || th <= 0 || !Visible(s, dst)) return;
  std::unique_ptr<ISWSurface> temp = s.CreateTemp(tw, th);
  if (!temp) return;
  temp->DrawImage(img, Rect(0, 0, tw, th), fillSrc, SWWrap::None, opacity);
  FinalPiece(s, *temp, dst, finalSrc, finalWrap);
}

// A piece of tw x th filled from the image and stretched to dst. The stretch
// is made at the origin of a scratch surface of dst's size, which is then
// copied one to one: a stretch drawn straight at dst's place can leave its
// first column or row out, depending on the place.
void StretchPiece(ISWSurface& s, Gdiplus::Image* img, int32_t tw, int32_t th, const Rect& fillSrc, const Rect& dst,
                  float opacity) {
  if (!Drawable(dst) || !Drawable(fillSrc) || tw <= 0 || th <= 0 || !Visible(s, dst)) return;
  std::unique_ptr<ISWSurface> cell = s.CreateTemp(tw, th);
  if (!cell) return;
  cell->DrawImage(img, Rect(0, 0, tw, th), fillSrc, SWWrap::None, opacity);
  const Rect whole(0, 0, tw, th);
  std::unique_ptr<ISWSurface> wide = s.CreateTemp(dst.Width, dst.Height);
  if (!wide) return FinalPiece(s, *cell, dst, whole, SWWrap::Tile);
  wide->DrawTemp(*cell, Rect(0, 0, dst.Width, dst.Height), whole, SWWrap::Tile, 1.0f);
  FinalPiece(s, *wide, dst, Rect(0, 0, dst.Width, dst.Height), SWWrap::Tile);
}

}  // namespace

int32_t FrameDelayMs(const std::vector<uint32_t>& delays, uint32_t frame) {
  if (frame >= delays.size()) return 100;
  uint64_t ms = static_cast<uint64_t>(delays[frame]) * 10;
  if (ms < 100) return 100;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

bool CSWSkin::SetAttribute(std::string name, std::string value) {
  if (CSWObject::SetAttribute(name, value)) return true;
  using namespace UtilFunc;
  if (name == "imgsrc")
    imgsrc = AttrToInt(value);
  else if (name == "type")
    type = Utf8ToWide(value);
  else if (name == "statecount")
    statecount = AttrToInt(value);
  else if (name == "horizonal")
    horizonal = AttrToBool(value);
  else if (name == "3CellHeadWidth")
    HeadWidth3Cell = AttrToInt(value);
  else if (name == "3CellTailWidth")
    TailWidth3Cell = AttrToInt(value);
  else if (name == "9CellParams") {
    NineCellParams = Utf8ToWide(value);
    std::fill(P, P + 8, 0);
    ParseIntList(value, 8, P);
  } else if (name == "rendertype") {
    static const char* const kNames[] = {"single", "tile", "3cell", "9cell"};
    auto it = std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return value == n; });
    if (it == std::end(kNames)) return false;
    rendertype = static_cast<int32_t>(it - std::begin(kNames));
  } else {
    return false;
  }
  return true;
}

bool CSWSkin::Load(const boost::property_tree::ptree& node) {
  CSWObject::Load(node);
  image = nullptr;
  resolved_ = false;
  std::wstring t;
  uint32_t id = 0;
  if (imgsrc == 0 || ImageSource(&t, &id)) return true;
  TLOG_ERROR << "皮肤图片加载失败,imgsrc:" << imgsrc;
  return false;
}

bool CSWSkin::ImageSource(std::wstring* typeOut, uint32_t* idOut) const {
  if (imgsrc == 0) return false;
  const DpiScale& dpi = GetDpiScale();
  const uint32_t base = static_cast<uint32_t>(imgsrc);
  if (dpi.Scaled && dpi.Percent != 100) {
    uint32_t offset = dpi.Percent == 125 ? 12500000u : dpi.Percent == 150 ? 15000000u : 20000000u;
    if (HasSkinImageResource(type, base + offset)) {
      *typeOut = type;
      *idOut = base + offset;
      return true;
    }
  }
  if (!HasSkinImageResource(type, base)) return false;
  *typeOut = type;
  *idOut = base;
  return true;
}

// Resolving the image on first use changes nothing a caller can see but
// the time it takes, so the const drawing calls may do it.
Gdiplus::Image* CSWSkin::Image() const {
  if (!resolved_) const_cast<CSWSkin*>(this)->Resolve();
  return image;
}

uint32_t CSWSkin::Frames() const {
  Image();
  return FrameCount;
}

void CSWSkin::Resolve() {
  resolved_ = true;
  image = nullptr;
  DpiVariant = false;
  FrameCount = 0;
  std::wstring t;
  uint32_t id = 0;
  if (!ImageSource(&t, &id)) return;
  image = GetSkinImage(t, id);
  if (!image) {
    TLOG_ERROR << "皮肤图片加载失败,imgsrc:" << imgsrc;
    return;
  }
  DpiVariant = id != static_cast<uint32_t>(imgsrc);

  if (UINT dims = image->GetFrameDimensionsCount()) {
    std::vector<GUID> list(dims);
    if (image->GetFrameDimensionsList(list.data(), dims) == Gdiplus::Ok) FrameCount = image->GetFrameCount(&list[0]);
  }
  if (FrameCount > 1) {
    FrameDelays.clear();
    UINT size = image->GetPropertyItemSize(kFrameDelayTag);
    if (size >= sizeof(Gdiplus::PropertyItem)) {
      std::vector<uint64_t> block((size + 7) / 8);
      auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(block.data());
      if (image->GetPropertyItem(kFrameDelayTag, size, item) == Gdiplus::Ok && item->value) {
        // Never read past the block, whatever the item claims.
        size_t avail = size - (static_cast<const char*>(item->value) - reinterpret_cast<const char*>(item));
        size_t count = std::min<size_t>(item->length, avail) / 4;
        const auto* v = static_cast<const uint32_t*>(item->value);
        FrameDelays.assign(v, v + count);
      }
    }
    CurrentFrame = 0;
    SelectFrame(0);
    UpdateFrameDelay();
  }

  if (DpiVariant) {
    if (rendertype == kThreeCell) {
      HeadWidth3Cell = ScaleByDpi(HeadWidth3Cell);
      TailWidth3Cell = ScaleByDpi(TailWidth3Cell);
    } else if (rendertype == kNineCell) {
      for (int32_t& p : P) p = ScaleByDpi(p);
    }
  }
  centreClear_ = rendertype == kNineCell && FrameCount <= 1 && CentreClear();
}

bool CSWSkin::CentreClear() const {
  if (image->GetType() != Gdiplus::ImageTypeBitmap) return false;
  const SIZE cell = GetStateSize();
  const int64_t cx = cell.cx - int64_t(P[6]) - P[7], cy = cell.cy - int64_t(P[0]) - P[3];
  if (cx <= 0 || cy <= 0 || P[6] < 0 || P[0] < 0) return false;
  // A decoded image is a bitmap; its pixels are read, not drawn.
  auto* bitmap = static_cast<Gdiplus::Bitmap*>(image);
  for (int state = 0; state < StateCount(); ++state) {
    Rect centre = R(int64_t(cell.cx) * state + P[6], P[0], cx, cy);
    Gdiplus::BitmapData data = {};
    if (bitmap->LockBits(&centre, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return false;
    bool clear = true;
    for (UINT y = 0; y < data.Height && clear; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                          static_cast<ptrdiff_t>(y) * data.Stride);
      for (UINT x = 0; x < data.Width && clear; ++x) clear = (row[x] >> 24) == 0;
    }
    bitmap->UnlockBits(&data);
    if (!clear) return false;
  }
  return true;
}

void CSWSkin::SelectFrame(uint32_t frame) { SelectSkinImageFrame(image, frame); }

void CSWSkin::UpdateFrameDelay() { FrameDelay = FrameDelayMs(FrameDelays, CurrentFrame); }

void CSWSkin::ResetAnimation() {
  if (Frames() <= 1 || !image) return;
  CurrentFrame = 0;
  SelectFrame(0);
}

void CSWSkin::NextFrame() {
  if (Frames() <= 1 || !image) return;
  CurrentFrame = (CurrentFrame + 1) % FrameCount;
  SelectFrame(CurrentFrame);
  if (!FrameDelays.empty()) UpdateFrameDelay();
}

SIZE CSWSkin::GetStateSize() const {
  SIZE s = {0, 0};
  if (!Image()) return s;
  s.cx = static_cast<LONG>(image->GetWidth() / static_cast<UINT>(StateCount()));
  s.cy = static_cast<LONG>(image->GetHeight());
  return s;
}

bool CSWSkin::GetStateRect(int state, Rect* out) const {
  if (!Image()) return false;
  SIZE cell = GetStateSize();
  if (state < 0 || state > StateCount() - 1) state = 0;
  *out = Rect(static_cast<INT>(cell.cx * state), 0, cell.cx, cell.cy);
  return true;
}

int32_t CSWSkin::Sc(int32_t v) const { return DpiVariant ? v : ScaleByDpi(v); }

SWComposeKey CSWSkin::ComposeKey(const Rect& cell, const Rect& rect, float opacity) const {
  SWComposeKey key;
  key.image = image;
  const DpiScale& dpi = GetDpiScale();
  int32_t alpha = 0;
  static_assert(sizeof(alpha) == sizeof(opacity), "opacity is kept as its bits");
  memcpy(&alpha, &opacity, sizeof(alpha));
  const int32_t head[] = {static_cast<int32_t>(SkinImageFrame(image)),
                          cell.X,
                          cell.Y,
                          cell.Width,
                          cell.Height,
                          rect.Width,
                          rect.Height,
                          alpha,
                          dpi.Percent,
                          dpi.Scaled,
                          rendertype,
                          horizonal,
                          DpiVariant,
                          HeadWidth3Cell,
                          TailWidth3Cell};
  std::copy(std::begin(head), std::end(head), key.values.begin());
  std::copy(std::begin(P), std::end(P), key.values.begin() + (std::end(head) - std::begin(head)));
  return key;
}

void CSWSkin::Draw(ISWSurface& surface, Rect& rect, int state, float opacity) const {
  Rect cell;
  if (!GetStateRect(state, &cell)) return;
  const Rect at = rect;
  if (rendertype < kTile || rendertype > kNineCell) {
    // The single rule reports the size it draws, whether or not it is prepared already.
    Rect drawn = rect;
    SingleSize(cell, &drawn);
    rect.Width = drawn.Width;
    rect.Height = drawn.Height;
  }
  // An animation's frames are prepared only while all of them fit well in
  // the budget: a large one would push the page's other cells out.
  if (FrameCount > 1 &&
      static_cast<uint64_t>(std::max(at.Width, cell.Width)) * std::max(at.Height, cell.Height) * 4 * FrameCount >
          CSWComposeCache::kBudgetBytes / 4) {
    DrawCell(surface, at, cell, opacity);
    return;
  }
  // A frame with a clear centre is drawn along its edges only: prepared as
  // one cell it would be a large, mostly empty bitmap to fill and blend. A
  // still image drawn whole at its own size into a whole new image (the
  // first one) is copied from its pixels; repaints of parts use the cell.
  Rect clip;
  if (centreClear_ || (FrameCount <= 1 && WholeCopy(cell, rect, opacity) && !surface.ClipBounds(&clip))) {
    DrawCell(surface, at, cell, opacity);
    return;
  }
  surface.DrawComposed(ComposeKey(cell, at, opacity), Gdiplus::Point(at.X, at.Y),
                       [&](ISWSurface& s, const Gdiplus::Point& origin) {
                         DrawCell(s, Rect(origin.X, origin.Y, at.Width, at.Height), cell, opacity);
                       });
}

void CSWSkin::DrawCell(ISWSurface& surface, const Rect& at, const Rect& cell, float opacity) const {
  if (FrameCount > 1) PrepareSkinImageFrame(image);
  Rect rect = at;
  switch (rendertype) {
    case kTile:
      Piece(surface, image, rect, cell, SWWrap::Tile, 1.0f);
      break;
    case kThreeCell:
      DrawThreeCell(surface, rect, cell, opacity);
      break;
    case kNineCell:
      DrawNineCell(surface, rect, cell, opacity);
      break;
    default:
      DrawSingle(surface, rect, cell, opacity);
      break;
  }
}

void CSWSkin::SingleSize(const Rect& cell, Rect* rect) const {
  int32_t nw = Sc(cell.Width), nh = Sc(cell.Height);
  if (rect->Width != 0 && rect->Height != 0) {
    nw = std::min(nw, static_cast<int32_t>(rect->Width));
    nh = std::min(nh, static_cast<int32_t>(rect->Height));
  }
  rect->Width = nw;
  rect->Height = nh;
}

bool CSWSkin::WholeCopy(const Rect& cell, const Rect& drawn, float opacity) const {
  return (rendertype < kTile || rendertype > kNineCell) && opacity >= 1.0f && drawn.Width == cell.Width &&
         drawn.Height == cell.Height && cell.X == 0 && cell.Y == 0 &&
         static_cast<UINT>(cell.Width) == image->GetWidth() && static_cast<UINT>(cell.Height) == image->GetHeight();
}

void CSWSkin::DrawSingle(ISWSurface& s, Rect& rect, const Rect& cell, float opacity) const {
  SingleSize(cell, &rect);
  // The whole image at its own size and full opacity is one plain copy: the
  // scratch copy and its wrap only matter for a cell of a strip or a stretch.
  if (WholeCopy(cell, rect, opacity)) return Piece(s, image, rect, cell, SWWrap::None, 1.0f);
  TempPiece(s, image, cell.Width, cell.Height, cell, rect, Rect(0, 0, cell.Width, cell.Height), SWWrap::FlipXY,
            opacity);
}

void CSWSkin::DrawThreeCell(ISWSurface& s, const Rect& rect, const Rect& cell, float opacity) const {
  const int64_t head = HeadWidth3Cell, tail = TailWidth3Cell;
  const int64_t X = cell.X, Y = cell.Y, cw = cell.Width, H = cell.Height;
  const int64_t dx = rect.X, dy = rect.Y, dw = rect.Width, dh = rect.Height;
  const int64_t sHead = Sc(HeadWidth3Cell);
  const int64_t sSum = DpiVariant ? head + tail : ScaleByDpi(Clamp(head + tail));
  const int64_t t = DpiVariant ? tail : static_cast<int64_t>(ScaleByDpi(TailWidth3Cell)) + 1;
  if (horizonal) {
    if (dw < head + tail) return;
    const int64_t f = Sc(cell.Height), m = cw - head - tail;
    if (m > 0)
      StretchPiece(s, image, Clamp(m), Clamp(f), R(X + head, Y, m, H), R(dx + sHead, dy, dw - sSum, f), opacity);
    if (head > 0) Piece(s, image, R(dx, dy, sHead, f), R(X, Y, head, H), SWWrap::None, opacity);
    if (tail > 0) Piece(s, image, R(dx + dw - t, dy, t, f), R(X + cw - tail, Y, tail, H), SWWrap::None, opacity);
  } else {
    if (dh < head + tail) return;
    const int64_t g = Sc(cell.Width), m = H - head - tail;
    if (m > 0)
      StretchPiece(s, image, Clamp(g), Clamp(m), R(X, Y + head, cw, m), R(dx, dy + sHead, g, dh - sSum), opacity);
    if (head > 0) Piece(s, image, R(dx, dy, g, sHead), R(X, Y, cw, head), SWWrap::None, opacity);
    if (tail > 0) Piece(s, image, R(dx, dy + dh - t, g, t), R(X, Y + H - tail, cw, tail), SWWrap::None, opacity);
  }
}

void CSWSkin::DrawNineCell(ISWSurface& s, const Rect& rect, const Rect& cell, float opacity) const {
  const int64_t X = cell.X, Y = cell.Y, cw = cell.Width, H = cell.Height;
  const int64_t dx = rect.X, dy = rect.Y, dw = rect.Width, dh = rect.Height;
  int64_t q[8], p[8];
  for (int i = 0; i < 8; ++i) {
    p[i] = P[i];
    q[i] = Sc(P[i]);
  }
  const SWWrap kNone = SWWrap::None, kTile = SWWrap::Tile;
  // Top row.
  int64_t m = cw - p[1] - p[2];
  if (m > 0) {
    int64_t w = dw - q[1] - q[2];
    TempPiece(s, image, Clamp(m), Clamp(q[0]), R(X + p[1], Y, m, p[0]), R(dx + q[1], dy, w, q[0]), R(0, 0, w, q[0]),
              kTile, opacity);
  }
  Piece(s, image, R(dx, dy, q[1], q[0]), R(X, Y, p[1], p[0]), kNone, opacity);
  Piece(s, image, R(dx + dw - q[2], dy, q[2], q[0]), R(X + cw - p[2], Y, p[2], p[0]), kNone, opacity);
  // Bottom row.
  m = cw - p[4] - p[5];
  if (m > 0) {
    int64_t w = dw - q[4] - q[5];
    TempPiece(s, image, Clamp(m), Clamp(q[3]), R(X + p[4], Y + H - p[3], m, p[3]),
              R(dx + q[4], dy + dh - q[3], w, q[3]), R(0, 0, w, q[3]), kTile, opacity);
  }
  Piece(s, image, R(dx, dy + dh - q[3], q[4], q[3]), R(X, Y + H - p[3], p[4], p[3]), kNone, opacity);
  Piece(s, image, R(dx + dw - q[5], dy + dh - q[3], q[5], q[3]), R(X + cw - p[5], Y + H - p[3], p[5], p[3]), kNone,
        opacity);
  // Left and right edges, stretched to the middle height.
  const int64_t v = H - p[0] - p[3], e = dh - q[0] - q[3];
  if (v > 0) {
    TempPiece(s, image, Clamp(q[6]), Clamp(e), R(X, Y + p[0], p[6], v), R(dx, dy + q[0], q[6], e), R(0, 0, q[6], e),
              kTile, opacity);
    TempPiece(s, image, Clamp(q[7]), Clamp(e), R(X + cw - p[7], Y + p[0], p[7], v),
              R(dx + dw - q[7], dy + q[0], q[7], e), R(0, 0, q[7], e), kTile, opacity);
  }
  // Centre, tiled at its natural size.
  const int64_t cx = cw - p[6] - p[7], cy = H - p[0] - p[3], ew = dw - q[6] - q[7], eh = dh - q[0] - q[3];
  if (cx > 0 && cy > 0 && ew > 0 && eh > 0 && !centreClear_)
    TempPiece(s, image, Clamp(cx), Clamp(cy), R(X + p[6], Y + p[0], cx, cy), R(dx + q[6], dy + q[0], ew, eh),
              R(0, 0, ew, eh), kTile, opacity);
}
