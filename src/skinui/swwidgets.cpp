/*
 * Implements the leaf controls' drawing, input and screen-reader answers. Each control draws its
 * skin and style inside DrawRect, picking a skin cell from State and, for a check box, from its
 * check flag. The animated image arms a timer on the owner window for each frame and tells the
 * root view whether it runs, so the view can send waiting repaints with the next frame. It starts
 * on WM_CREATE or when shown, and reports stopped when hidden, destroyed or when its timer cannot
 * be set.
 */
#include "skinui/swwidgets.h"

#include <string>

#include "common/log.h"
#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"
#include "skinui/swview.h"

namespace {

// Fills the VARIANT as a 32-bit role number; every get_accRole below goes through it and always
// succeeds.
HRESULT Role(VARIANT* role, LONG value) {
  role->vt = VT_I4;
  role->lVal = value;
  return S_OK;
}

// Only states 1 and 2 count as hot for the check box's cells; any other state, 4 included, draws a
// plain cell.
bool Hot(int32_t state) { return state == 1 || state == 2; }

// r shrunk by `by` on every side (grown when negative); false when nothing is left.
bool Inset(const Gdiplus::Rect& r, int32_t by, Gdiplus::Rect* out) {
  // Example: a 100x20 rectangle with by = -2 grows to 104x24 at X-2, Y-2; with by = 3 a
  // 6-pixel-wide one fails, since 6 <= 6.
  if (r.Width <= 2 * by || r.Height <= 2 * by) return false;
  *out = Gdiplus::Rect(r.X + by, r.Y + by, r.Width - 2 * by, r.Height - 2 * by);
  return true;
}

}  // namespace

void CSWImage::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (!skin) return;
  Gdiplus::Rect r = DrawRect();
  skin->Draw(surface, r, 0, 1.0f);
}

// A skin with a single frame behaves as a still image: no timer is armed and stray ticks are
// ignored.
bool CSWGifImage::Animated() const { return skin && skin->Frames() > 1; }

void CSWGifImage::ReportRunning(bool running) {
  // Walks up to the tree's root, which is the only place a view can sit.
  const CSWControl* root = this;
  while (root->GetParent()) root = root->GetParent();
  // When the root is not a CSWView, nothing is reported.
  if (auto* view = dynamic_cast<CSWView*>(const_cast<CSWControl*>(root))) view->AnimationRunning(this, running);
}

UINT_PTR CSWGifImage::SetFrameTimer(UINT_PTR id, UINT ms) { return SetTimer(Owner, id, ms, nullptr); }

void CSWGifImage::KillFrameTimer(UINT_PTR id) { KillTimer(Owner, id); }

bool CSWGifImage::ArmTimer() {
  // SetTimer with an id already set on the window replaces that timer, so re-arming never adds a
  // second one; FrameDelay is read again at each arming.
  UINT_PTR set = SetFrameTimer(timerId_, static_cast<UINT>(skin->FrameDelay));
  if (!set) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "动画定时器创建失败,id:" << id << ",last error:" << err;
    // Without frames nothing may wait for the next one.
    ReportRunning(false);
    return false;
  }
  // The returned id is what later kills and tick matching compare against.
  timerId_ = set;
  return true;
}

void CSWGifImage::StartAnimation() {
  // Before WM_CREATE there is no timer id yet.
  if (!Created || !Animated() || !OwnerExists()) return;
  // Each start begins from the animation's first frame.
  skin->ResetAnimation();
  // Running is reported only once a timer exists; on failure ArmTimer has already reported
  // stopped.
  if (ArmTimer()) ReportRunning(true);
}

void CSWGifImage::SetVisible(bool value) {
  CSWImage::SetVisible(value);
  if (value) {
    StartAnimation();
    return;
  }
  // Shown again it starts over at frame 0.
  if (skin) skin->CurrentFrame = 0;
  // KillTimer needs a live owner window, hence the check.
  if (OwnerExists()) KillFrameTimer(timerId_);
  ReportRunning(false);
}

bool CSWGifImage::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CREATE:
      CSWImage::ProcessMessage(hwnd, msg, wParam, lParam, result);
      // Derived from the control's id, so controls with different ids get different timer ids.
      timerId_ = static_cast<UINT_PTR>(static_cast<uint32_t>(id) + 12345u);
      // A control hidden at creation waits for SetVisible(true) to start.
      if (visible) StartAnimation();
      break;
    case WM_TIMER:
      // A stray tick (queued before a hide, or for a still image) must not arm a timer.
      if (wParam == timerId_ && Animated() && visible) {
        // The frame advances before re-arming, so the new timer is set with FrameDelay as read
        // after NextFrame.
        skin->NextFrame();
        if (OwnerExists()) {
          KillFrameTimer(timerId_);
          ArmTimer();
        }
        SendNotify(NotifyRepaint, true);
      }
      break;
    case WM_DESTROY:
      // Tells the view first, so its set of running animations drops this control's pointer before
      // the control goes away.
      ReportRunning(false);
      return CSWImage::ProcessMessage(hwnd, msg, wParam, lParam, result);
    default:
      return CSWImage::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
  // Every case that breaks out of the switch answers 0 as handled.
  result = 0;
  return true;
}

void CSWText::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (caption.empty() || !style) return;
  style->DrawText(surface, DrawRect(), caption, State);
}

HRESULT CSWText::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_STATICTEXT); }

HRESULT CSWImage::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_GRAPHIC); }

HRESULT CSWGifImage::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_ANIMATION); }

HRESULT CSWProgressBar::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_PROGRESSBAR); }

HRESULT CSWProgressBar::get_accValue(VARIANT, BSTR* value) {
  // Example: position 40 reads "40%"; the value is not clamped here.
  const std::wstring text = std::to_wstring(progresspos) + L"%";
  *value = SysAllocString(text.c_str());
  // On success the caller owns and frees the BSTR.
  return *value ? S_OK : E_OUTOFMEMORY;
}

// A text's (or link's) rectangle hugs its line: the mark stands just outside.
bool CSWText::FocusMarkRect(Gdiplus::Rect* out) const { return Inset(DrawRect(), -ScaleByDpi(2), out); }

HRESULT CSWLink::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_LINK); }

void CSWButton::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (!skin) return;
  // Cells: state 1 uses cell 1, 2 uses 2, 4 uses 3, any other state cell 0.
  const int cell = State == 1 ? 1 : State == 2 ? 2 : State == 4 ? 3 : 0;
  Gdiplus::Rect r = DrawRect();
  skin->Draw(surface, r, cell, 1.0f);
  if (caption.empty() || !style) return;
  // The caption sits one pixel low, as pressed-looking skins expect.
  Gdiplus::Rect text = DrawRect();
  // Saturating arithmetic keeps an extreme rectangle from overflowing.
  text.Y = UtilFunc::SatAdd(text.Y, 1);
  text.Height = UtilFunc::SatSub(text.Height, 1);
  style->DrawText(surface, text, caption, State);
}

HRESULT CSWButton::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_PUSHBUTTON); }

// Inside the face, clear of the skin's border.
bool CSWButton::FocusMarkRect(Gdiplus::Rect* out) const { return Inset(DrawRect(), ScaleByDpi(3), out); }

void CSWCheckBox::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (!skin) return;
  const Gdiplus::Rect area = DrawRect();
  const SIZE cell = skin->GetStateSize();
  // Matches the cell order in the class comment: unchecked 0, unchecked-hot 1, checked 2,
  // checked-hot 3.
  const int state = check ? (Hot(State) ? 3 : 2) : (Hot(State) ? 1 : 0);
  // The box is centred vertically: area height 30 and cell height 16 give Y + 7.
  Gdiplus::Rect box(area.X, area.Y + (area.Height - cell.cy) / 2, 0, 0);
  skin->Draw(surface, box, state, 1.0f);
  if (caption.empty() || !style) return;
  // The label starts 7 scaled pixels past the box's width.
  const int32_t gap = UtilFunc::SatAdd(box.Width, ScaleByDpi(7));
  Gdiplus::Rect text(UtilFunc::SatAdd(area.X, gap), area.Y, UtilFunc::SatSub(area.Width, gap), area.Height);
  style->DrawText(surface, text, caption, State);
}

void CSWCheckBox::Toggle() {
  check = !check;
  SendCommand();
}

void CSWCheckBox::RaiseToggleEvents() const {
  RaiseWinEvent(EVENT_OBJECT_STATECHANGE);
  RaiseWinEvent(EVENT_OBJECT_VALUECHANGE);
  RaiseWinEvent(EVENT_OBJECT_NAMECHANGE);
  RaiseWinEvent(EVENT_OBJECT_FOCUS);
}

bool CSWCheckBox::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_LBUTTONUP:
      // The pointer is over the box at release, so it is drawn hot.
      State = 1;
      Toggle();
      RaiseToggleEvents();
      break;
    case WM_KEYUP:
      // Other key releases are consumed without toggling and never reach the base class.
      if (wParam != VK_SPACE) break;
      Toggle();
      if (keytabstop) RaiseWinEvent(EVENT_OBJECT_STATECHANGE);
      SendNotify(NotifyRepaint, true);
      RaiseToggleEvents();
      break;
    default:
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
  result = 0;
  return true;
}

HRESULT CSWCheckBox::get_accRole(VARIANT, VARIANT* role) { return Role(role, ROLE_SYSTEM_CHECKBUTTON); }

// Around box and label together, clear of the box's border; on the right it
// keeps to the control, where a link often follows straight on.
bool CSWCheckBox::FocusMarkRect(Gdiplus::Rect* out) const {
  // Grows by 2 scaled pixels on each side, then takes 2 back from the width, so the right edge
  // stays on the control's own edge.
  if (!Inset(DrawRect(), -ScaleByDpi(2), out)) return false;
  out->Width = UtilFunc::SatSub(out->Width, ScaleByDpi(2));
  return true;
}

HRESULT CSWCheckBox::accDoDefaultAction(VARIANT) {
  // A reader must not tick a box the user cannot see or use.
  if (!IsShown() || !IsEnabled()) return S_FALSE;
  Toggle();
  SendNotify(NotifyRepaint, true);
  RaiseToggleEvents();
  return S_OK;
}

HRESULT CSWCheckBox::get_accDefaultAction(VARIANT, BSTR* action) {
  *action = SysAllocString(check ? L"选定" : L"取消选定");
  return *action ? S_OK : E_OUTOFMEMORY;
}

bool CSWProgressBar::SetAttribute(std::string name, std::string value) {
  // Attributes the base class knows take precedence; unknown names return false.
  if (CSWControl::SetAttribute(name, value)) return true;
  using namespace UtilFunc;
  if (name == "progresspos")
    progresspos = AttrToInt(value);
  else if (name == "ShowPercent")
    ShowPercent = AttrToBool(value);
  else if (name == "skinbar")
    skinbar = FindSkin(value);
  else if (name == "skinbg")
    skinbg = FindSkin(value);
  else
    return false;
  return true;
}

int32_t CSWProgressBar::BarWidth() const {
  const int32_t width = DrawRect().Width;
  // An empty or inverted rectangle has no bar.
  if (width <= 0) return 0;
  const double w = width * (progresspos / 100.0);
  // Covers a position of 0 or below: width 200 at -10 gives -20, so 0.
  if (!(w > 0)) return 0;
  // Positions above 100 fill the control: 150 on width 200 gives 300, clamped to 200.
  if (w >= width) return width;
  return static_cast<int32_t>(w);
}

void CSWProgressBar::ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const {
  // A hidden bar lists nothing, not even what the base class would list.
  if (!visible) return;
  // Listed in drawing order: background first, then bar.
  if (skinbg) skins->push_back(skinbg);
  if (skinbar) skins->push_back(skinbar);
  CSWControl::ListDrawn(skins, styles);
}

void CSWProgressBar::OnDraw(ISWSurface& surface, HRGN, bool) {
  // Both skins are needed; with either missing nothing is drawn.
  if (!skinbg || !skinbar) return;
  Gdiplus::Rect r = DrawRect();
  skinbg->Draw(surface, r, 0, 1.0f);
  // An empty bar is left out: a single-image skin reads width 0 as its natural size.
  if (int32_t w = BarWidth()) {
    Gdiplus::Rect bar(r.X, r.Y, w, r.Height);
    skinbar->Draw(surface, bar, 0, 1.0f);
  }
  if (!ShowPercent || !style) return;
  // The text spans the whole control, drawn with state 0.
  style->DrawText(surface, DrawRect(), std::to_wstring(progresspos) + L"%", 0);
}
