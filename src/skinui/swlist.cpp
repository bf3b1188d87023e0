/*
 * Lays out, draws and hit-tests an owner-drawn list by summing the source's item heights from the
 * top, shifted up by the embedded scroll bar's position. Measure gives the bar the source's total
 * height and the list's height. The mouse handler offers each message to the bar first and passes
 * the rest to the item under the pointer. Hot and pressed indices are kept so that only items
 * whose state changed are repainted.
 */
#include "skinui/swlist.h"

#include <windowsx.h>

#include <algorithm>

#include "skinui/dpiscale.h"

CSWList::CSWList() {
  // As the bar's parent the list is repainted with every scroll, items included.
  bar_.SetParent(this);
  // The bar sends its capture request to the list, so the view routes the drag's mouse moves here.
  bar_.SetTarget(this);
}

void CSWList::SetOwner(HWND owner) {
  CSWControl::SetOwner(owner);
  bar_.SetOwner(owner);
}

void CSWList::SetItemSource(const ISWItemSourcePtr& source) {
  source_ = source;
  hot_ = -1;
  pressed_ = -1;
  // Before the window exists, measuring waits for WM_CREATE.
  if (!Created) return;
  Measure();
  SendNotify(NotifyRepaint, true);
}

void CSWList::Measure() {
  const int count = source_ ? source_->GetItemCount() : 0;
  const int total = source_ ? source_->GetTotalHeight() : 0;
  bar_.SetTarget(this);
  bar_.SetTrackRect(rect);
  // The bar sits along the right edge, one track cell wide and full height, while its track is the
  // whole list.
  bar_.SetRect(rect.right - bar_.TrackCellWidth(), rect.top, rect.right, rect.bottom);
  bar_.SetContentSize(total);
  bar_.SetPageSize(rect.bottom - rect.top);
  bar_.UpdateThumb();
  // Without items there is no average height: one text line per notch.
  const int step = count > 0 ? total / count : 0;
  // For example, 10 items totalling 300 pixels give 30 pixels a notch.
  bar_.SetWheelStep(step > 0 ? step : ScaleByDpi(20));
}

RECT CSWList::ItemRect(int index) const {
  RECT r = {0, 0, 0, 0};
  if (!source_ || index < 0 || index >= source_->GetItemCount()) return r;
  int acc = 0;
  // Heights are summed from the first item, so the cost grows with the index.
  for (int i = 0; i < index; ++i) acc += source_->GetItemHeight(i);
  const int top = rect.top + acc - ScrollOffset();
  return RECT{rect.left, top, rect.right, top + source_->GetItemHeight(index)};
}

void CSWList::RepaintItem(int index) {
  if (index < 0 || !Owner || !IsWindow(Owner)) return;
  RECT item = ItemRect(index), part;
  if (!IntersectRect(&part, &item, &rect)) return;  // scrolled out of view
  // The notification carries only the visible part of the item, so the owner repaints just that.
  SWNotify n = {0, static_cast<uint32_t>(id), NotifyRepaint, part.left, part.top, part.right, part.bottom, 0, 0};
  SendMessageW(Owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void CSWList::OnDraw(ISWSurface& surface, HRGN clip, bool debug) {
  if (!source_) return;
  // The local copy keeps the source alive if drawing replaces it.
  ISWItemSourcePtr source = source_;
  const int offset = ScrollOffset();
  const int count = source->GetItemCount();
  int acc = 0;
  for (int i = 0; i < count; ++i) {
    const int height = source->GetItemHeight(i);
    const int top = rect.top + acc - offset, bottom = top + height;
    acc += height;
    // Items above the list are skipped, and the first item starting at or below its bottom ends
    // the loop.
    if (bottom <= rect.top) continue;
    if (top >= rect.bottom) break;
    const bool crosses = top < rect.top || bottom > rect.bottom;
    if (crosses) {
      const int clipTop = std::max<int>(top, rect.top), clipBottom = std::min<int>(bottom, rect.bottom);
      // An item cut by the top or bottom edge is clipped to the list: with top -10, height 30 and
      // list top 0, the clip runs from 0 to 20.
      surface.PushClip(Gdiplus::Rect(rect.left, clipTop, rect.right - rect.left, clipBottom - clipTop));
    }
    source->DrawItem(surface, style, i, rect.left, top, rect.right, bottom, i == hot_, i == pressed_);
    if (crosses) surface.PopClip();
  }
  // The bar is drawn after the items, so it lies over them.
  bar_.Paint(surface, clip, debug);
}

void CSWList::HitItem(UINT msg, POINT pt) {
  ISWItemSourcePtr source = source_;
  // y is in content coordinates, counted from the first item's top.
  const int x = pt.x - rect.left, y = pt.y - rect.top + ScrollOffset();
  const int count = source->GetItemCount();
  int hit = -1, top = 0;
  // For example, with items 20 high, y 30 hits item 1, and y 20 is the seam, which hits nothing.
  for (int i = 0; i < count && top < y; ++i) {
    const int height = source->GetItemHeight(i);
    // The row where two items meet belongs to neither.
    if (top < y && y < top + height) {
      hit = i;
      break;
    }
    top += height;
  }
  if (hit < 0) return;
  // y - top is the pointer's height inside the hit item.
  const bool asked = source->OnItemMouse(msg, hit, x, y - top) != 0;
  if (source != source_) return;  // the owner swapped the items meanwhile
  if (asked) RepaintItem(hit);
  // Moves update the hot item; button down and button up both update the pressed one.
  int& stored = msg == WM_MOUSEMOVE ? hot_ : pressed_;
  if (stored == hit) return;
  // The old item is repainted first. The new one is repainted only if the source's request has not
  // already done so.
  RepaintItem(stored);
  stored = hit;
  if (!asked) RepaintItem(hit);
}

bool CSWList::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = 0;
      // The bar handles WM_CREATE before Measure, so its skins are set when its track cell width
      // is read.
      bar_.ProcessMessage(hwnd, WM_CREATE, wParam, lParam, r);
      bar_.SetOwner(Owner);
      Measure();
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool barTook = false;
      // A drag ends at the button-up even if the bar was hidden meanwhile.
      if (bar_.IsVisible() || bar_.IsDragging()) {
        const bool wasDragging = bar_.IsDragging();
        const RECT barRect = bar_.GetRect();
        LRESULT r = 0;
        bar_.ProcessMessage(hwnd, msg, wParam, lParam, r);
        // The bar keeps the message while a drag starts, runs or ends, or when the point lands on
        // the visible bar.
        barTook = wasDragging || bar_.IsDragging() || (bar_.IsVisible() && PtInRect(&barRect, pt));
      }
      // What the bar takes is not meant for the item under it.
      if (source_ && !barTook) HitItem(msg, pt);
      result = 0;
      return true;
    }
    case WM_MOUSEWHEEL: {
      // Without a visible bar, the wheel is still answered with 1.
      LRESULT r = 1;
      if (bar_.IsVisible()) {
        bar_.ProcessMessage(hwnd, msg, wParam, lParam, r);
      }
      result = r;
      return true;
    }
    case WM_MOUSELEAVE:
      // Leaving the list repaints the hot item and clears it.
      RepaintItem(hot_);
      hot_ = -1;
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
    default:
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
}
