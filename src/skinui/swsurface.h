#pragma once
// The drawing surface skins, styles and controls paint on. The GDI+ surface
// is the real one; tests put a recording surface in its place.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skinui/composecache.h"

// How an image is sampled outside its source rectangle.
enum class SWWrap {
  None,    // plain draw
  Tile,    // tile wrap, clamped: a larger source repeats the image
  FlipXY,  // tile-flip-XY, not clamped: used for the single rule's final copy
};

struct SWTextFormat {
  std::wstring family;
  float size = 0;     // pixels
  int fontStyle = 0;  // GDI+ style bits
  int hAlign = 0;     // 0 near, 1 centre, 2 far
  int vAlign = 0;
  Gdiplus::ARGB color = 0;
};

class ISWSurface {
 public:
  virtual ~ISWSurface() = default;
  // A 32-bit ARGB scratch surface; null when it cannot be made.
  virtual std::unique_ptr<ISWSurface> CreateTemp(int width, int height) = 0;
  // dst <- src of the image (pixel units); opacity below 1 scales alpha.
  virtual void DrawImage(Gdiplus::Image* image, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                         float opacity) = 0;
  // The same with a scratch surface made by CreateTemp as the source.
  virtual void DrawTemp(ISWSurface& temp, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                        float opacity) = 0;
  virtual void FillRect(const Gdiplus::Rect& rc, Gdiplus::ARGB color) = 0;
  // 1-pixel outline.
  virtual void DrawFrame(const Gdiplus::Rect& rc, Gdiplus::ARGB color) = 0;
  // One line, no wrap, ellipsis trimming.
  virtual void DrawString(const std::wstring& text, const Gdiplus::RectF& rc, const SWTextFormat& fmt) = 0;
  // The GDI+ graphics behind the surface, or null (recording).
  virtual Gdiplus::Graphics* Graphics() = 0;
  // Bounds of the area being repainted; false when the whole surface is.
  virtual bool ClipBounds(Gdiplus::Rect* out) { return false; }
  // Narrows drawing to rc (within the clip already set) until the matching
  // PopClip, which restores the clip as it was, repaint region included.
  virtual void PushClip(const Gdiplus::Rect& rc) {}
  virtual void PopClip() {}
  // Narrows drawing to the repaint region (device units) until the matching
  // EndRepaint; a surface without a graphics has no clip to narrow.
  virtual void BeginRepaint(HRGN region) {}
  virtual void EndRepaint() {}

  // Draws what `paint` draws with its destination's top-left corner at the
  // given point. Equal keys promise equal pixels, so a surface may keep the
  // result and copy it next time; this one simply paints.
  typedef std::function<void(ISWSurface&, const Gdiplus::Point&)> PaintFn;
  virtual void DrawComposed(const SWComposeKey& key, const Gdiplus::Point& at, const PaintFn& paint) {
    paint(*this, at);
  }
};

// The bits of a 32-bit DIB section, rows `stride` bytes apart from the top
// one (negative: bottom-up).
struct SWPixelTarget {
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// Draws with GDI+ on a graphics object (not owned). The clip is read from
// the graphics once after each change made through the surface (asking GDI+
// for it costs more than most draws): set the graphics' own clip before
// drawing, and change it afterwards only through the surface.
class CSWGdiplusSurface : public ISWSurface {
 public:
  explicit CSWGdiplusSurface(Gdiplus::Graphics* graphics) : graphics_(graphics) {}
  // A graphics made on `dc`: when the DC holds a bottom-up 32-bit premultiplied
  // DIB section in plain pixel mapping, prepared cells are blended straight into
  // its bits instead of through GDI+.
  CSWGdiplusSurface(Gdiplus::Graphics* graphics, HDC dc);
  // A graphics on a bitmap over `canvas`'s premultiplied bits, without a
  // clip: an image drawn one to one is blended straight into them.
  CSWGdiplusSurface(Gdiplus::Graphics* graphics, const SWPixelTarget& canvas) : graphics_(graphics), canvas_(canvas) {}
  ~CSWGdiplusSurface() override;
  CSWGdiplusSurface(const CSWGdiplusSurface&) = delete;
  CSWGdiplusSurface& operator=(const CSWGdiplusSurface&) = delete;
  std::unique_ptr<ISWSurface> CreateTemp(int width, int height) override;
  void DrawImage(Gdiplus::Image* image, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                 float opacity) override;
  void DrawTemp(ISWSurface& temp, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                float opacity) override;
  void FillRect(const Gdiplus::Rect& rc, Gdiplus::ARGB color) override;
  void DrawFrame(const Gdiplus::Rect& rc, Gdiplus::ARGB color) override;
  void DrawString(const std::wstring& text, const Gdiplus::RectF& rc, const SWTextFormat& fmt) override;
  Gdiplus::Graphics* Graphics() override { return graphics_; }
  bool ClipBounds(Gdiplus::Rect* out) override;
  void PushClip(const Gdiplus::Rect& rc) override;
  void PopClip() override;
  void BeginRepaint(HRGN region) override;
  void EndRepaint() override;
  // Prepares the cell once per key in the process-wide cache, then copies
  // only the part inside the repaint clip.
  void DrawComposed(const SWComposeKey& key, const Gdiplus::Point& at, const PaintFn& paint) override;
  // The image behind a scratch surface (null for the window surface).
  virtual Gdiplus::Bitmap* Bitmap() { return nullptr; }
  Gdiplus::Status LastStatus() const { return last_; }
  // Whether prepared cells go straight into the DIB's bits.
  bool DirectPixels() const { return target_.top != nullptr; }
  // Zeroes `rc` (clipped to the target) before a repaint: rows of the DIB
  // directly, otherwise a GDI+ clear limited to it.
  void ClearRect(const Gdiplus::Rect& rc);

 protected:
  void Record(Gdiplus::Status s) {
    if (s != Gdiplus::Ok) last_ = s;
  }
  // Copies a prepared cell whose top-left corner lands on `at`.
  void Blit(const SWComposed& cell, const Gdiplus::Point& at);
  // A copy gives the same pixels as drawing the pieces one by one only on a
  // plain source-over surface.
  bool CanCompose();

 private:
  // Source-over of the cell's premultiplied pixels into the DIB, inside
  // the clip; false when the clip cannot be read (the caller draws it).
  bool BlendDirect(const SWComposed& cell, const Gdiplus::Rect& dst);
  // The same for premultiplied rows `stride` bytes apart covering dst.
  bool BlendPixels(const uint8_t* pixels, ptrdiff_t stride, const Gdiplus::Rect& dst);
  // The rectangles of the clip (the DC's own included), in pixels; null
  // when the clip cannot be read.
  const std::vector<RECT>* ClipRects();
  // ClipBounds as GDI+ answers it.
  bool ReadClipBounds(Gdiplus::Rect* out);
  // The clip changed: what was read of it is asked again when needed.
  void ClipChanged() { boundsRead_ = rectsRead_ = false; }
  // An image drawn one to one at full opacity into the DIB: blended from its
  // premultiplied pixels inside the clip; false when the draw is not such a copy.
  bool CopyToTarget(Gdiplus::Image* image, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                    float opacity);
  // An image drawn one to one, at full opacity, inside the canvas: its
  // premultiplied pixels blended in without GDI+'s general drawing path;
  // false when the draw is not such a copy.
  bool CopyToCanvas(Gdiplus::Image* image, const Gdiplus::Rect& dst, const Gdiplus::Rect& src, SWWrap wrap,
                    float opacity);

  Gdiplus::Graphics* graphics_;
  SWPixelTarget target_;
  SWPixelTarget canvas_;
  HRGN dcClip_ = nullptr;                         // the DC's own clip when it was given, device units
  std::vector<Gdiplus::GraphicsState> clips_;     // saved by PushClip
  std::vector<Gdiplus::GraphicsState> repaints_;  // saved by BeginRepaint
  Gdiplus::Status last_ = Gdiplus::Ok;
  // What was read of the current clip: ClipBounds' answer and the rectangles.
  bool boundsRead_ = false, bounded_ = false;
  Gdiplus::Rect bounds_;
  bool rectsRead_ = false, rectsOk_ = false;
  std::vector<RECT> rects_;
};
