/*
 * Draws through GDI+ and, where it can, writes pixels itself. A surface wraps a Graphics and,
 * given a DC holding a suitable 32-bit DIB section, keeps a pointer to its rows; scratch surfaces
 * own a bitmap, and a probe surface only measures. DrawImage tries a plain pixel copy into a
 * compose canvas, then into the DIB, then GDI+. DrawComposed measures a paint with the probe,
 * renders it once into a premultiplied cell kept in the compose cache, and Blits it, blending in
 * software when the DIB is reachable. Clip bounds and clip rectangles are read once and kept;
 * PushClip, PopClip, BeginRepaint and EndRepaint each call ClipChanged.
 */
#include "skinui/swsurface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "skinui/fontfamily.h"

using namespace Gdiplus;

namespace {

// A scratch bitmap with its own graphics.
class CTempSurface : public CSWGdiplusSurface {
 public:
  // The base takes the raw Graphics before it is moved into the member; members are destroyed in
  // reverse order, so the Graphics goes before the bitmap it draws on.
  CTempSurface(std::unique_ptr<Gdiplus::Bitmap> bitmap, std::unique_ptr<Gdiplus::Graphics> graphics)
      : CSWGdiplusSurface(graphics.get()), bitmap_(std::move(bitmap)), graphics_(std::move(graphics)) {}
  Gdiplus::Bitmap* Bitmap() override { return bitmap_.get(); }

 private:
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
  std::unique_ptr<Gdiplus::Graphics> graphics_;
};

// Tile wraps with clamping on, FlipXY mirrors without it; an opacity below 1 scales each pixel's
// alpha, e.g. 0.5 halves it, while 1 or more leaves colours untouched.
void PrepareAttributes(ImageAttributes* attrs, SWWrap wrap, float opacity) {
  if (wrap == SWWrap::Tile) attrs->SetWrapMode(WrapModeTile, Color(), TRUE);
  if (wrap == SWWrap::FlipXY) attrs->SetWrapMode(WrapModeTileFlipXY, Color(), FALSE);
  if (opacity < 1.0f) {
    ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
    attrs->SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
  }
}

// Collects the area a paint covers on its surface, without drawing.
class CBoundsSurface : public ISWSurface {
 public:
  CBoundsSurface() = default;
  // A scratch probe records nothing, so only what reaches this surface through DrawTemp counts;
  // non-positive sizes give null as on the real surface.
  std::unique_ptr<ISWSurface> CreateTemp(int width, int height) override {
    if (width <= 0 || height <= 0) return nullptr;
    auto scratch = std::make_unique<CBoundsSurface>();
    scratch->scratch_ = true;
    return scratch;
  }
  void DrawImage(Image*, const Rect& dst, const Rect&, SWWrap, float) override {
    Add(dst.X, dst.Y, dst.Width, dst.Height);
  }
  void DrawTemp(ISWSurface&, const Rect& dst, const Rect&, SWWrap, float) override {
    Add(dst.X, dst.Y, dst.Width, dst.Height);
  }
  void FillRect(const Rect& rc, ARGB) override { Add(rc.X, rc.Y, rc.Width, rc.Height); }
  // A one-pixel pen rectangle reaches one pixel past rc right and below: (0, 0, 10, 10) spans 11
  // by 11.
  void DrawFrame(const Rect& rc, ARGB) override { Add(rc.X, rc.Y, int64_t(rc.Width) + 1, int64_t(rc.Height) + 1); }
  void DrawString(const std::wstring&, const RectF& rc, const SWTextFormat&) override {
    // Text gets a margin: fractions truncate, left and top move back one, width and height grow by
    // 3, so (10.5, 4, 20, 8) gives (9, 3, 23, 11).
    int64_t x = static_cast<int64_t>(rc.X) - 1, y = static_cast<int64_t>(rc.Y) - 1;
    Add(x, y, static_cast<int64_t>(rc.Width) + 3, static_cast<int64_t>(rc.Height) + 3);
  }
  Gdiplus::Graphics* Graphics() override { return nullptr; }

  bool empty = true;
  int64_t left = 0, top = 0, right = 0, bottom = 0;

 private:
  // The first rectangle sets the box, later ones grow it to the union; 64-bit values keep x + w
  // from overflowing.
  void Add(int64_t x, int64_t y, int64_t w, int64_t h) {
    if (scratch_ || w <= 0 || h <= 0) return;
    if (empty) {
      left = x, top = y, right = x + w, bottom = y + h;
      empty = false;
      return;
    }
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x + w), bottom = std::max(bottom, y + h);
  }
  bool scratch_ = false;
};

// Larger cells are drawn piece by piece as before: their bitmap would cost
// more memory than the copy saves.
const int64_t kMaxComposedPixels = 4 << 20;

// One byte per rendering mode goes into the cache key, so a cell prepared under one sampling or
// smoothing setting is not reused under another; a mode of -1 becomes 0xFF.
int32_t QualityOf(Gdiplus::Graphics* g) {
  return (static_cast<int32_t>(g->GetInterpolationMode()) & 0xFF) |
         (static_cast<int32_t>(g->GetPixelOffsetMode()) & 0xFF) << 8 |
         (static_cast<int32_t>(g->GetCompositingQuality()) & 0xFF) << 16 |
         (static_cast<int32_t>(g->GetSmoothingMode()) & 0xFF) << 24;
}

// The string formats of the nine alignments, made once.
const StringFormat* SharedFormat(int hAlign, int vAlign) {
  static StringFormat* formats[3][3] = {};
  // Built on the first call only; a function-local static is initialised once even with threads.
  static const bool made = [] {
    for (int h = 0; h < 3; ++h) {
      for (int v = 0; v < 3; ++v) {
        auto* f = new StringFormat(StringFormatFlagsNoWrap, LANG_NEUTRAL);  // kept for the process
        // Index 0, 1, 2 is used directly as the near, centre and far alignment.
        f->SetAlignment(static_cast<StringAlignment>(h));
        f->SetLineAlignment(static_cast<StringAlignment>(v));
        f->SetTrimming(StringTrimmingEllipsisCharacter);
        formats[h][v] = f;
      }
    }
    return true;
  }();
  (void)made;
  // Out-of-range alignments get null, and DrawString then builds a format just for that call.
  if (hAlign < 0 || hAlign > 2 || vAlign < 0 || vAlign > 2) return nullptr;
  return formats[hAlign][vAlign];
}

// Source-over of a premultiplied pixel, rounded as GDI's alpha blend does,
// so a cell blended here matches one drawn through GDI+ on the same DC.
inline uint32_t Over(uint32_t d, uint32_t s) {
  const uint32_t a = s >> 24;
  // An opaque source replaces the pixel; an all-zero premultiplied source leaves it.
  if (a == 255) return s;
  if (s == 0) return d;
  const uint32_t k = 255 - a;
  // Each channel is source plus destination times (255 - a) / 255, rounded to nearest: destination
  // 200, a 128 gives (200 * 127 + 127) / 255 = 100, plus the source channel.
  return ((s & 0xFF) + ((d & 0xFF) * k + 127) / 255) | (((s >> 8) & 0xFF) + (((d >> 8) & 0xFF) * k + 127) / 255) << 8 |
         (((s >> 16) & 0xFF) + (((d >> 16) & 0xFF) * k + 127) / 255) << 16 | (a + ((d >> 24) * k + 127) / 255) << 24;
}

// Blends the part `part` of an image placed at `dst` (its pixels from `pixels`
// on, `stride` bytes a row) into `to`; `part` lies inside both.
void BlendPart(const SWPixelTarget& to, const Rect& part, const uint8_t* pixels, ptrdiff_t stride, const Rect& dst) {
  for (int y = part.Y; y < part.GetBottom(); ++y) {
    // Row y starts at top + y * stride; with the negative stride of a bottom-up DIB this walks
    // backward in memory.
    auto* out = reinterpret_cast<uint32_t*>(to.top + y * to.stride) + part.X;
    // The source is indexed relative to dst, so part may be any sub-rectangle of dst.
    const uint32_t* in = reinterpret_cast<const uint32_t*>(pixels + (y - dst.Y) * stride) + (part.X - dst.X);
    for (int x = 0; x < part.Width; ++x) out[x] = Over(out[x], in[x]);
  }
}

// Deletes the handle it holds on scope exit; copying is disabled so it is deleted once.
struct RgnOwner {
  explicit RgnOwner(HRGN r) : rgn(r) {}
  ~RgnOwner() {
    if (rgn) DeleteObject(rgn);
  }
  RgnOwner(const RgnOwner&) = delete;
  RgnOwner& operator=(const RgnOwner&) = delete;
  HRGN rgn;
};

// Logical units of the DC are its pixels.
bool PlainMapping(HDC dc) {
  POINT window = {}, viewport = {};
  if (GetMapMode(dc) != MM_TEXT || !GetWindowOrgEx(dc, &window) || !GetViewportOrgEx(dc, &viewport)) return false;
  // A map mode other than MM_TEXT or any origin offset makes logical units differ from bitmap
  // pixels.
  if (window.x || window.y || viewport.x || viewport.y) return false;
  // Outside advanced mode GDI ignores the world transform, so it needs no check.
  if (GetGraphicsMode(dc) != GM_ADVANCED) return true;
  XFORM xf = {};
  return GetWorldTransform(dc, &xf) && xf.eM11 == 1.0f && xf.eM22 == 1.0f && xf.eM12 == 0.0f && xf.eM21 == 0.0f &&
         xf.eDx == 0.0f && xf.eDy == 0.0f;
}

// The rectangles of a region; false when they cannot be read.
bool RectsOf(HRGN rgn, std::vector<RECT>* out) {
  // A call with no buffer gives the size needed; a second read returning another size counts as
  // failure.
  const DWORD size = GetRegionData(rgn, 0, nullptr);
  if (!size) return false;
  std::vector<uint8_t> data(size);
  auto* rgnData = reinterpret_cast<RGNDATA*>(data.data());
  if (GetRegionData(rgn, size, rgnData) != size) return false;
  const RECT* rects = reinterpret_cast<const RECT*>(rgnData->Buffer);
  out->assign(rects, rects + rgnData->rdh.nCount);
  return true;
}

// GetObject reports a top-down DIB with a positive height too: flip a bit of
// the first row in memory and see whether GDI reads it as the bottom row.
bool BottomUp(HBITMAP bitmap, HDC dc, const DIBSECTION& ds) {
  // A single row reads the same either way up.
  if (ds.dsBm.bmHeight == 1) return true;
  // Pending GDI drawing is flushed so the test write to the bits is neither overwritten nor
  // missed.
  GdiFlush();
  auto* first = static_cast<volatile uint32_t*>(ds.dsBm.bmBits);
  const uint32_t saved = *first;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = ds.dsBm.bmWidth;
  bi.bmiHeader.biHeight = ds.dsBm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  // Scan 0 is the bottom row; its alpha may not be copied, so compare the
  // colour of two reads, one with the bit flipped.
  std::vector<uint32_t> flipped(static_cast<size_t>(ds.dsBm.bmWidth)), plain(flipped.size());
  *first = saved ^ 1u;
  // With a positive height in bi, scan 0 is the bottom row, so the flipped bit shows only if
  // memory's first row is the bottom one.
  const int a = GetDIBits(dc, bitmap, 0, 1, flipped.data(), &bi, DIB_RGB_COLORS);
  *first = saved;
  const int b = GetDIBits(dc, bitmap, 0, 1, plain.data(), &bi, DIB_RGB_COLORS);
  // Both reads must succeed and differ only in the lowest colour bit.
  return a == 1 && b == 1 && ((flipped[0] ^ plain[0]) & 0xFFFFFF) == 1u;
}

}  // namespace

// Without a suitable DC, target_ stays unset and all drawing goes through GDI+.
CSWGdiplusSurface::CSWGdiplusSurface(Gdiplus::Graphics* graphics, HDC dc) : graphics_(graphics) {
  if (!dc) return;
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION ds = {};
  if (!bitmap || GetObjectW(bitmap, sizeof(ds), &ds) != sizeof(ds)) return;
  // Plain RGB, or bitfields in the same blue-green-red order, is accepted.
  const bool rgb =
      ds.dsBmih.biCompression == BI_RGB || (ds.dsBmih.biCompression == BI_BITFIELDS && ds.dsBitfields[0] == 0xFF0000 &&
                                            ds.dsBitfields[1] == 0xFF00 && ds.dsBitfields[2] == 0xFF);
  // A negative biHeight marks a top-down DIB, which is refused here.
  if (!ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32 || !rgb || ds.dsBm.bmWidth <= 0 || ds.dsBmih.biHeight <= 0 ||
      !PlainMapping(dc) || !BottomUp(static_cast<HBITMAP>(bitmap), dc, ds))
    return;
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  if (!clip) return;
  // 1 means the DC has a clip, kept in dcClip_ and intersected into later clip queries; 0 means
  // none; an error gives up direct access.
  const int has = GetClipRgn(dc, clip);
  if (has == 1) {
    dcClip_ = clip;
  } else {
    DeleteObject(clip);
    if (has != 0) return;
  }
  const int height = ds.dsBmih.biHeight;
  const ptrdiff_t rowBytes = ds.dsBm.bmWidthBytes;
  // The top row is last in memory: height 100 with 400-byte rows puts top at bits + 39600 with
  // stride -400.
  target_.top = static_cast<uint8_t*>(ds.dsBm.bmBits) + (height - 1) * rowBytes;
  target_.stride = -rowBytes;
  target_.width = ds.dsBm.bmWidth;
  target_.height = height;
}

CSWGdiplusSurface::~CSWGdiplusSurface() {
  if (dcClip_) DeleteObject(dcClip_);
}

// Both paths clear all of rc inside the bitmap whatever the current clip: the GDI+ path replaces
// the clip rather than intersecting, then restores the saved state.
void CSWGdiplusSurface::ClearRect(const Rect& rc) {
  if (DirectPixels()) {
    Rect part;
    if (!Rect::Intersect(part, rc, Rect(0, 0, target_.width, target_.height))) return;
    GdiFlush();
    for (int y = part.Y; y < part.GetBottom(); ++y)
      std::memset(target_.top + y * target_.stride + static_cast<ptrdiff_t>(part.X) * 4, 0,
                  static_cast<size_t>(part.Width) * 4);
    return;
  }
  if (rc.Width <= 0 || rc.Height <= 0) return;
  GraphicsState saved = graphics_->Save();
  graphics_->SetClip(rc, CombineModeReplace);
  Record(graphics_->Clear(Color(0)));
  graphics_->Restore(saved);
}

bool CSWGdiplusSurface::BlendDirect(const SWComposed& cell, const Rect& dst) {
  return BlendPixels(reinterpret_cast<const uint8_t*>(cell.pixels.data()),
                     static_cast<ptrdiff_t>(cell.bounds.Width) * 4, dst);
}

// Read once until reset; a failure is remembered too and gives null on every call.
const std::vector<RECT>* CSWGdiplusSurface::ClipRects() {
  if (!rectsRead_) {
    rectsRead_ = true;
    rectsOk_ = false;
    rects_.clear();
    Region region;
    if (graphics_->GetClip(&region) != Ok) return nullptr;
    // GetHRGN makes a new handle, which the owner deletes.
    RgnOwner clip(region.GetHRGN(graphics_));
    if (!clip.rgn) {
      // An infinite clip has no handle.
      if (!region.IsInfinite(graphics_)) return nullptr;
      // An infinite clip becomes the whole bitmap.
      clip.rgn = CreateRectRgn(0, 0, target_.width, target_.height);
      if (!clip.rgn) return nullptr;
    }
    if (dcClip_ && CombineRgn(clip.rgn, clip.rgn, dcClip_, RGN_AND) == ERROR) return nullptr;
    if (!RectsOf(clip.rgn, &rects_)) return nullptr;
    rectsOk_ = true;
  }
  return rectsOk_ ? &rects_ : nullptr;
}

// False, with nothing drawn, when the clip cannot be read, so the caller falls back to GDI+; each
// clip rectangle is cut to dst and the bitmap, so no pixel outside both is touched.
bool CSWGdiplusSurface::BlendPixels(const uint8_t* pixels, ptrdiff_t stride, const Rect& dst) {
  const std::vector<RECT>* rects = ClipRects();
  if (!rects) return false;
  const Rect canvas(0, 0, target_.width, target_.height);
  // What GDI drew so far must be in the bits before they are touched.
  GdiFlush();
  for (const RECT& r : *rects) {
    Rect part(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!Rect::Intersect(part, part, dst) || !Rect::Intersect(part, part, canvas)) continue;
    BlendPart(target_, part, pixels, stride, dst);
  }
  return true;
}

namespace {

// A one-to-one, opaque, unwrapped draw of pixels inside a decoded bitmap:
// what can be copied from the bitmap's pixels instead of drawn.
bool PlainCopy(Image* image, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  // The source must lie wholly in the bitmap, since LockBits reads exactly that rectangle.
  return wrap == SWWrap::None && opacity >= 1.0f && src.Width == dst.Width && src.Height == dst.Height &&
         image->GetType() == ImageTypeBitmap && src.X >= 0 && src.Y >= 0 &&
         static_cast<UINT>(src.GetRight()) <= image->GetWidth() &&
         static_cast<UINT>(src.GetBottom()) <= image->GetHeight();
}

}  // namespace

bool CSWGdiplusSurface::CopyToCanvas(Image* image, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  // Used when painting into a compose canvas: any pushed clip refuses, and dst must lie wholly
  // inside the canvas, since nothing here clips.
  if (!clips_.empty() || !PlainCopy(image, dst, src, wrap, opacity)) return false;
  if (dst.X < 0 || dst.Y < 0 || dst.GetRight() > canvas_.width || dst.GetBottom() > canvas_.height || !CanCompose())
    return false;
  // A decoded image is a bitmap; its pixels are read, not drawn.
  BitmapData data = {};
  Rect from = src;
  // LockBits converts to premultiplied ARGB, the canvas's format.
  if (static_cast<Gdiplus::Bitmap*>(image)->LockBits(&from, ImageLockModeRead, PixelFormat32bppPARGB, &data) != Ok)
    return false;
  BlendPart(canvas_, dst, static_cast<const uint8_t*>(data.Scan0), data.Stride, dst);
  static_cast<Gdiplus::Bitmap*>(image)->UnlockBits(&data);
  return true;
}

bool CSWGdiplusSurface::CopyToTarget(Image* image, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  const CompositingQuality quality = graphics_->GetCompositingQuality();
  // Only qualities whose blend matches Over are handled here.
  if (!clips_.empty() || !PlainCopy(image, dst, src, wrap, opacity) || !CanCompose() ||
      (quality != CompositingQualityDefault && quality != CompositingQualityHighSpeed &&
       quality != CompositingQualityAssumeLinear))
    return false;
  // Only the part being repainted is read from the image.
  Rect part = dst, clip;
  // A dst wholly outside the repaint area or the bitmap counts as drawn.
  if (ClipBounds(&clip) && !Rect::Intersect(part, part, clip)) return true;
  if (!Rect::Intersect(part, part, Rect(0, 0, target_.width, target_.height))) return true;
  // The source moves with the clipped part: src at (10, 0), dst at (100, 50), part (120, 60, 30,
  // 10) reads (30, 10, 30, 10).
  Rect from(src.X + part.X - dst.X, src.Y + part.Y - dst.Y, part.Width, part.Height);
  BitmapData data = {};
  auto* bitmap = static_cast<Gdiplus::Bitmap*>(image);
  if (bitmap->LockBits(&from, ImageLockModeRead, PixelFormat32bppPARGB, &data) != Ok) return false;
  const bool done = BlendPixels(static_cast<const uint8_t*>(data.Scan0), data.Stride, part);
  bitmap->UnlockBits(&data);
  return done;
}

// Null on any failure; callers then skip the piece.
std::unique_ptr<ISWSurface> CSWGdiplusSurface::CreateTemp(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
  if (bitmap->GetLastStatus() != Ok) return nullptr;
  auto graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
  if (graphics->GetLastStatus() != Ok) return nullptr;
  return std::make_unique<CTempSurface>(std::move(bitmap), std::move(graphics));
}

void CSWGdiplusSurface::DrawImage(Image* image, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  // A non-positive size would be drawn mirrored.
  if (!image || dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
  // The compose canvas comes first, then the DIB, then GDI+; attributes are made only when wrap or
  // opacity need them.
  if (canvas_.top && CopyToCanvas(image, dst, src, wrap, opacity)) return;
  if (DirectPixels() && CopyToTarget(image, dst, src, wrap, opacity)) return;
  if (wrap == SWWrap::None && opacity >= 1.0f) {
    Record(graphics_->DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel));
    return;
  }
  ImageAttributes attrs;
  PrepareAttributes(&attrs, wrap, opacity);
  Record(graphics_->DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel, &attrs));
}

void CSWGdiplusSurface::DrawTemp(ISWSurface& temp, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  // The temp must come from a CSWGdiplusSurface's CreateTemp.
  DrawImage(static_cast<CSWGdiplusSurface&>(temp).Bitmap(), dst, src, wrap, opacity);
}

// The first call reads the bounds; later calls reuse them until ClipChanged.
bool CSWGdiplusSurface::ClipBounds(Rect* out) {
  if (!boundsRead_) {
    bounded_ = ReadClipBounds(&bounds_);
    boundsRead_ = true;
  }
  if (bounded_) *out = bounds_;
  return bounded_;
}

// True with an empty rectangle when nothing is visible; false means unbounded, including a clip
// that is one rectangle over the whole DIB.
bool CSWGdiplusSurface::ReadClipBounds(Rect* out) {
  if (graphics_->IsClipEmpty() || graphics_->IsVisibleClipEmpty()) {
    if (graphics_->IsVisibleClipEmpty()) {
      *out = Rect(0, 0, 0, 0);
      return true;
    }
    return false;
  }
  Rect r;
  if (graphics_->GetVisibleClipBounds(&r) != Ok) return false;
  // One rectangle over the whole target (a new window image) leaves nothing out.
  if (DirectPixels() && r.X <= 0 && r.Y <= 0 && r.GetRight() >= target_.width && r.GetBottom() >= target_.height) {
    Region region;
    Matrix identity;
    // A single scan means the clip is one plain rectangle.
    if (graphics_->GetClip(&region) == Ok && region.GetRegionScansCount(&identity) == 1) return false;
  }
  *out = r;
  return true;
}

void CSWGdiplusSurface::PushClip(const Rect& rc) {
  // The saved state lets PopClip restore the clip exactly; a pop with nothing pushed is ignored.
  clips_.push_back(graphics_->Save());
  Record(graphics_->SetClip(rc, CombineModeIntersect));
  ClipChanged();
}

void CSWGdiplusSurface::PopClip() {
  if (clips_.empty()) return;
  Record(graphics_->Restore(clips_.back()));
  clips_.pop_back();
  ClipChanged();
}

void CSWGdiplusSurface::BeginRepaint(HRGN region) {
  repaints_.push_back(graphics_->Save());
  ClipChanged();
  // Made of the region's rectangles: GDI+ keeps a region made from a handle
  // as a path, which it turns back into a region at every clip query.
  std::vector<RECT> rects;
  // If the region's rectangles cannot be read, the handle itself is used.
  if (!RectsOf(region, &rects)) {
    Record(graphics_->SetClip(region, CombineModeIntersect));
    return;
  }
  Region clip;
  // A new Region is infinite, so it is emptied before the union.
  clip.MakeEmpty();
  for (const RECT& r : rects) clip.Union(Rect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  Record(graphics_->SetClip(&clip, CombineModeIntersect));
}

void CSWGdiplusSurface::EndRepaint() {
  if (repaints_.empty()) return;
  Record(graphics_->Restore(repaints_.back()));
  repaints_.pop_back();
  ClipChanged();
}

void CSWGdiplusSurface::FillRect(const Rect& rc, ARGB color) {
  SolidBrush brush{Color(color)};
  Record(graphics_->FillRectangle(&brush, rc));
}

void CSWGdiplusSurface::DrawFrame(const Rect& rc, ARGB color) {
  // The pen rectangle covers Width + 1 by Height + 1 pixels, as the probe assumes.
  Pen pen(Color(color), 1.0f);
  Record(graphics_->DrawRectangle(&pen, rc));
}

void CSWGdiplusSurface::DrawString(const std::wstring& text, const RectF& rc, const SWTextFormat& fmt) {
  const Font* font = UtilFunc::SharedUiFont(fmt.family, fmt.size, fmt.fontStyle);
  // Without a font nothing is drawn.
  if (!font) return;
  const StringFormat* shared = SharedFormat(fmt.hAlign, fmt.vAlign);
  std::unique_ptr<StringFormat> own;
  if (!shared) {
    own = std::make_unique<StringFormat>(StringFormatFlagsNoWrap, LANG_NEUTRAL);
    own->SetAlignment(static_cast<StringAlignment>(fmt.hAlign));
    own->SetLineAlignment(static_cast<StringAlignment>(fmt.vAlign));
    own->SetTrimming(StringTrimmingEllipsisCharacter);
    shared = own.get();
  }
  // These modes stay set on the graphics after the call, and the smoothing mode is part of later
  // compose keys.
  graphics_->SetSmoothingMode(SmoothingModeHighQuality);
  graphics_->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  SolidBrush brush{Color(fmt.color)};
  // A length of -1 reads the text up to its NUL.
  Record(graphics_->DrawString(text.c_str(), -1, font, rc, shared, &brush));
}

// Cells are pixel for pixel: another compositing mode, unit, scale or transform leaves drawing to
// GDI+.
bool CSWGdiplusSurface::CanCompose() {
  if (graphics_->GetCompositingMode() != CompositingModeSourceOver) return false;
  Unit unit = graphics_->GetPageUnit();
  if ((unit != UnitPixel && unit != UnitDisplay) || graphics_->GetPageScale() != 1.0f) return false;
  Matrix m;
  return graphics_->GetTransform(&m) == Ok && m.IsIdentity();
}

void CSWGdiplusSurface::DrawComposed(const SWComposeKey& key, const Point& at, const PaintFn& paint) {
  CSWComposeCache& cache = CSWComposeCache::Instance();
  // Without the cache or a plain mapping, the paint draws straight onto this surface.
  if (!cache.Enabled() || !CanCompose()) return paint(*this, at);
  SWComposeKey k = key;
  k.quality = QualityOf(graphics_);
  std::shared_ptr<const SWComposed> cell = cache.Find(k);
  if (!cell) {
    CBoundsSurface probe;
    // Painted at the origin, the probe gives the cell's extent relative to at; an empty result
    // draws nothing.
    paint(probe, Point(0, 0));
    if (probe.empty) return;
    const int64_t w = probe.right - probe.left, h = probe.bottom - probe.top;
    const int64_t x = at.X + probe.left, y = at.Y + probe.top;
    // Cells over the pixel limit or beyond the 32-bit range are drawn directly.
    if (w * h > kMaxComposedPixels || x < INT32_MIN || y < INT32_MIN || x + w > INT32_MAX || y + h > INT32_MAX)
      return paint(*this, at);
    Rect clip;
    const Rect area(static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(h));
    // Nothing of it is being repainted: no need to prepare it now.
    if (ClipBounds(&clip) && !clip.IntersectsWith(area)) return;
    auto made = std::make_shared<SWComposed>();
    // Bounds are kept relative to at, so the cell is reused wherever the key matches.
    made->bounds = Rect(static_cast<INT>(probe.left), static_cast<INT>(probe.top), area.Width, area.Height);
    made->pixels.assign(static_cast<size_t>(area.Width) * area.Height, 0);
    // The bitmap writes into the pixel vector, premultiplied, rows Width * 4 bytes; both live in
    // the same cell.
    made->bitmap = std::make_unique<Gdiplus::Bitmap>(area.Width, area.Height, area.Width * 4, PixelFormat32bppPARGB,
                                                     reinterpret_cast<BYTE*>(made->pixels.data()));
    if (made->bitmap->GetLastStatus() != Ok) return paint(*this, at);
    bool clean = false;
    {
      Gdiplus::Graphics g(made->bitmap.get());
      if (g.GetLastStatus() != Ok) return paint(*this, at);
      // The pieces are sampled exactly as they would be on this surface.
      g.SetInterpolationMode(graphics_->GetInterpolationMode());
      g.SetPixelOffsetMode(graphics_->GetPixelOffsetMode());
      g.SetCompositingQuality(graphics_->GetCompositingQuality());
      g.SetSmoothingMode(graphics_->GetSmoothingMode());
      SWPixelTarget canvas;
      canvas.top = reinterpret_cast<uint8_t*>(made->pixels.data());
      canvas.stride = static_cast<ptrdiff_t>(area.Width) * 4;
      canvas.width = area.Width;
      canvas.height = area.Height;
      CSWGdiplusSurface inner(&g, canvas);
      // The paint is shifted by the probe's offset so the cell's top left lands at 0, 0: a left of
      // -2 paints at x 2.
      paint(inner, Point(static_cast<INT>(-probe.left), static_cast<INT>(-probe.top)));
      Record(inner.LastStatus());
      // The block scope destroys the Graphics before the cell is cached and blitted.
      clean = inner.LastStatus() == Ok;
    }
    // A cell with a failed piece is shown once and prepared again next time.
    if (clean) cache.Insert(k, made);
    cell = made;
  }
  Blit(*cell, at);
}

void CSWGdiplusSurface::Blit(const SWComposed& cell, const Point& at) {
  Rect dst(at.X + cell.bounds.X, at.Y + cell.bounds.Y, cell.bounds.Width, cell.bounds.Height);
  // Gamma-corrected compositing is left to GDI+.
  const CompositingQuality quality = graphics_->GetCompositingQuality();
  const bool plainBlend = quality == CompositingQualityDefault || quality == CompositingQualityHighSpeed ||
                          quality == CompositingQualityAssumeLinear;
  // The pixel count is checked before the raw rows are read; a failed direct blend falls through
  // to GDI+.
  if (DirectPixels() && plainBlend &&
      cell.pixels.size() == static_cast<size_t>(cell.bounds.Width) * cell.bounds.Height && BlendDirect(cell, dst))
    return;
  Rect src(0, 0, cell.bounds.Width, cell.bounds.Height), clip;
  // Only the part under the repaint is drawn, its source offset to match.
  if (ClipBounds(&clip)) {
    Rect part;
    if (!Rect::Intersect(part, clip, dst)) return;
    src = Rect(part.X - dst.X, part.Y - dst.Y, part.Width, part.Height);
    dst = part;
  }
  // One to one: nearest neighbour copies the pixels as they are.
  InterpolationMode mode = graphics_->GetInterpolationMode();
  graphics_->SetInterpolationMode(InterpolationModeNearestNeighbor);
  Record(graphics_->DrawImage(cell.bitmap.get(), dst, src.X, src.Y, src.Width, src.Height, UnitPixel));
  // The caller's interpolation mode is put back after the copy.
  graphics_->SetInterpolationMode(mode);
}
