#include "skinui/swsurface.h"

#include "skinui/fontfamily.h"

using namespace Gdiplus;

namespace {

// A scratch bitmap with its own graphics.
class CTempSurface : public CSWGdiplusSurface {
 public:
  CTempSurface(std::unique_ptr<Gdiplus::Bitmap> bitmap, std::unique_ptr<Gdiplus::Graphics> graphics)
      : CSWGdiplusSurface(graphics.get()), bitmap_(std::move(bitmap)), graphics_(std::move(graphics)) {}
  Gdiplus::Bitmap* Bitmap() override { return bitmap_.get(); }

 private:
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
  std::unique_ptr<Gdiplus::Graphics> graphics_;
};

void PrepareAttributes(ImageAttributes* attrs, SWWrap wrap, float opacity) {
  if (wrap == SWWrap::Tile) attrs->SetWrapMode(WrapModeTile, Color(), TRUE);
  if (wrap == SWWrap::FlipXY) attrs->SetWrapMode(WrapModeTileFlipXY, Color(), FALSE);
  if (opacity < 1.0f) {
    ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
    attrs->SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
  }
}

}  // namespace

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
  if (wrap == SWWrap::None && opacity >= 1.0f) {
    Record(graphics_->DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel));
    return;
  }
  ImageAttributes attrs;
  PrepareAttributes(&attrs, wrap, opacity);
  Record(graphics_->DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel, &attrs));
}

void CSWGdiplusSurface::DrawTemp(ISWSurface& temp, const Rect& dst, const Rect& src, SWWrap wrap, float opacity) {
  DrawImage(static_cast<CSWGdiplusSurface&>(temp).Bitmap(), dst, src, wrap, opacity);
}

bool CSWGdiplusSurface::ClipBounds(Rect* out) {
  if (graphics_->IsClipEmpty() || graphics_->IsVisibleClipEmpty()) {
    if (graphics_->IsVisibleClipEmpty()) {
      *out = Rect(0, 0, 0, 0);
      return true;
    }
    return false;
  }
  Rect r;
  if (graphics_->GetVisibleClipBounds(&r) != Ok) return false;
  *out = r;
  return true;
}

void CSWGdiplusSurface::FillRect(const Rect& rc, ARGB color) {
  SolidBrush brush{Color(color)};
  Record(graphics_->FillRectangle(&brush, rc));
}

void CSWGdiplusSurface::DrawFrame(const Rect& rc, ARGB color) {
  Pen pen(Color(color), 1.0f);
  Record(graphics_->DrawRectangle(&pen, rc));
}

void CSWGdiplusSurface::DrawString(const std::wstring& text, const RectF& rc, const SWTextFormat& fmt) {
  std::unique_ptr<Font> font = UtilFunc::CreateUiFont(fmt.family, fmt.size, fmt.fontStyle);
  if (!font) return;
  StringFormat format(StringFormatFlagsNoWrap, LANG_NEUTRAL);
  format.SetAlignment(static_cast<StringAlignment>(fmt.hAlign));
  format.SetLineAlignment(static_cast<StringAlignment>(fmt.vAlign));
  format.SetTrimming(StringTrimmingEllipsisCharacter);
  graphics_->SetSmoothingMode(SmoothingModeHighQuality);
  graphics_->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  SolidBrush brush{Color(fmt.color)};
  Record(graphics_->DrawString(text.c_str(), -1, font.get(), rc, &format, &brush));
}
