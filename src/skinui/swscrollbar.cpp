/*
 * Implements a skinned vertical scroll bar that maps a content position onto a thumb inside its
 * rectangle. UpdateThumb derives the maximum, the page-to-content ratio and the thumb's geometry
 * from the sizes the owner sets. Thumb drags and track clicks move by thumb pixels scaled through
 * that ratio, while the wheel moves by content pixels. Each visible change asks the parent to
 * repaint.
 */
#include "skinui/swscrollbar.h"

#include <windowsx.h>

#include "skinui/resdoc.h"
#include "skinui/swskin.h"

namespace {

// Width or height of a skin's cell, or 5 without a skin (or its image).
int CellOr5(const CSWSkin* skin, bool height) {
  if (!skin) return 5;
  SIZE s = skin->GetStateSize();
  const int v = height ? s.cy : s.cx;
  return v > 0 ? v : 5;
}

}  // namespace

int CSWScrollbar::TrackCellWidth() const { return CellOr5(bgSkin_, false); }

bool CSWScrollbar::SetAttribute(std::string name, std::string value) {
  if (CSWControl::SetAttribute(name, value)) return true;
  if (name == "scrollthumb")
    thumbSkin_ = FindSkin(value);
  else if (name == "scrollbg")
    bgSkin_ = FindSkin(value);
  else
    return false;
  return true;
}

void CSWScrollbar::Clamp() {
  if (position_ > maximum_) position_ = maximum_;
  if (position_ < 0) position_ = 0;
}

void CSWScrollbar::NotifyParentRepaint() {
  if (Parent) Parent->SendNotify(NotifyRepaint, true);
}

void CSWScrollbar::UpdateThumb() {
  const int trackW = track_.right - track_.left, trackH = track_.bottom - track_.top;
  // Content that fits the page, or an empty track, hides the bar and leaves the position
  // untouched.
  if (content_ <= page_ || trackW <= 0 || trackH <= 0) {
    visible = false;
    return;
  }
  // For example, content 1000, page 250 and a track 250 high give maximum 750, ratio 0.25 and a
  // thumb 62 high (at least one background cell). Position 400 then puts the thumb's top 100 below
  // the bar's top.
  maximum_ = content_ - page_;
  ratio_ = static_cast<float>(page_) / static_cast<float>(content_);
  Clamp();
  int length = static_cast<int>(static_cast<float>(trackH) * ratio_);
  const int minimum = CellOr5(bgSkin_, true);
  if (length < minimum) length = minimum;
  const int width = CellOr5(thumbSkin_, false);
  // The thumb is one thumb cell wide, centred across the bar.
  thumb_.left = rect.left + (rect.right - rect.left - width) / 2;
  thumb_.right = thumb_.left + width;
  thumb_.top = rect.top + static_cast<int>(static_cast<float>(position_) * ratio_);
  thumb_.bottom = thumb_.top + length;
  visible = true;
  NotifyParentRepaint();
}

void CSWScrollbar::SetPosition(int v) {
  position_ = v;
  UpdateThumb();
}

void CSWScrollbar::ScrollByThumb(int d) {
  if ((position_ <= 0 && d < 0) || (position_ >= maximum_ && d > 0) || content_ <= 0) return;
  // Thumb pixels become content pixels: with ratio 0.25, a 10-pixel drag moves 40.
  position_ += ratio_ == 0.0f ? d : static_cast<int>(static_cast<float>(d) / ratio_);
  Clamp();
  UpdateThumb();
}

void CSWScrollbar::ScrollByContent(int d) {
  if (content_ <= 0 || (position_ <= 0 && d < 0) || (position_ >= maximum_ && d > 0)) return;
  position_ += d;
  Clamp();
  UpdateThumb();
  NotifyParentRepaint();
}

void CSWScrollbar::OnDraw(ISWSurface& surface, HRGN, bool) {
  // Nothing is drawn unless the bar is visible and both skins are present.
  if (!visible || !bgSkin_ || !thumbSkin_) return;
  Gdiplus::Rect bg = DrawRect();
  bgSkin_->Draw(surface, bg, 0, 1.0f);
  Gdiplus::Rect th(thumb_.left, thumb_.top, thumb_.right - thumb_.left, thumb_.bottom - thumb_.top);
  thumbSkin_->Draw(surface, th, 0, 1.0f);
}

bool CSWScrollbar::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_CREATE:
      // Skins not set by attribute fall back to those named scrollbg and scrollthumb.
      if (!bgSkin_) bgSkin_ = FindSkin("scrollbg");
      if (!thumbSkin_) thumbSkin_ = FindSkin("scrollthumb");
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
    case WM_MOUSEMOVE:
      if (dragging_) {
        const int d = pt.y - last_.y;
        last_ = pt;
        ScrollByThumb(d);
      }
      break;
    case WM_LBUTTONDOWN:
      if (!PtInRect(&rect, pt)) break;
      if (PtInRect(&thumb_, pt)) {
        dragging_ = true;
        // Capture keeps the drag's moves coming while the pointer is outside the window.
        if (Owner && IsWindow(Owner)) SetCapture(Owner);
        last_ = pt;
        // The view then sends every mouse move to the served control.
        (target_ ? target_ : this)->SendNotify(NotifyCapture, false);
      } else {
        // A click on the track outside the thumb moves by the thumb's length, about one page after
        // scaling: 62 / 0.25 gives 248.
        const int length = thumb_.bottom - thumb_.top;
        ScrollByThumb(pt.y <= thumb_.top ? -length : length);
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        if (Owner && GetCapture() == Owner) ReleaseCapture();
      }
      break;
    case WM_MOUSEWHEEL:
      // A forward wheel turn scrolls up by one step.
      ScrollByContent(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -wheelStep_ : wheelStep_);
      result = 1;
      return true;
    default:
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
  // Moves and button messages are always reported as handled, with result 0.
  result = 0;
  return true;
}
