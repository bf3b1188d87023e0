/*
 * Implements the base control. It reads attributes into fields and places the control relative to
 * its parent. It paints with a clip test, focus mark and badge, and handles mouse and key input by
 * updating State and notifying the owner window. It also answers the accessibility callbacks for a
 * single control. Notifications reach Owner as WM_NOTIFY carrying an SWNotify, or as WM_COMMAND,
 * and are skipped when Owner is not a window. After Load, rect is in the owner's client
 * coordinates.
 */
#include "skinui/swcontrol.h"

#include <algorithm>
#include <set>

#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"

const SWNotify* AsSWNotify(LPARAM lParam) {
  // Reads the first field of whatever lParam points to, so the lParam must be a WM_NOTIFY record,
  // either an NMHDR or an SWNotify.
  const auto* n = reinterpret_cast<const SWNotify*>(lParam);
  return n && n->hwndFrom == 0 ? n : nullptr;
}

RECT ParsePosRect(const std::string& text) {
  int32_t v[4] = {0, 0, 0, 0};
  UtilFunc::ParseIntList(text, 4, v);
  for (int32_t& x : v) x = ScaleByDpi(x);
  // Each value is scaled before the sums. Unscaled, "10,20,30,40" gives left 10, top 20, right 40,
  // bottom 60.
  RECT r = {v[0], v[1], UtilFunc::SatAdd(v[0], v[2]), UtilFunc::SatAdd(v[1], v[3])};
  return r;
}

void CSWControl::SetRect(int left, int top, int right, int bottom) { rect = {left, top, right, bottom}; }

void CSWControl::SetVisible(bool value) {
  visible = value;
  if (!value && focused) SendNotify(NotifyFocusLost, false);
}

void CSWControl::SetEnabled(bool value) {
  enabled = value;
  // State is 4 while disabled and 0 once enabled again, whatever the hover state.
  State = value ? 0 : 4;
}

void CSWControl::SetFocused(bool value) {
  focused = value;
  // The repaint covers the focus mark too, so a mark outside the rect is drawn or erased.
  const RECT dirty = MarkedRect();
  SWNotify n = {0, static_cast<uint32_t>(id), NotifyRepaint, dirty.left, dirty.top, dirty.right, dirty.bottom, 0, 0};
  if (Owner && IsWindow(Owner)) SendMessageW(Owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // Only tab stops that gain focus raise events: value, then name, then focus.
  if (value && keytabstop) {
    RaiseWinEvent(EVENT_OBJECT_VALUECHANGE);
    RaiseWinEvent(EVENT_OBJECT_NAMECHANGE);
    RaiseWinEvent(EVENT_OBJECT_FOCUS);
  }
}

RECT CSWControl::MarkedRect() const {
  RECT out = rect;
  Gdiplus::Rect m;
  if (!FocusMarkRect(&m)) return out;
  const RECT mark = {m.X, m.Y, UtilFunc::SatAdd(m.X, m.Width), UtilFunc::SatAdd(m.Y, m.Height)};
  UnionRect(&out, &rect, &mark);
  return out;
}

bool CSWControl::IsShown() const {
  // Walks the Parent pointers up to the root.
  for (const CSWControl* c = this; c; c = c->Parent)
    if (!c->IsVisible()) return false;
  return true;
}

int32_t CSWControl::HitTest(POINT pt) const {
  // A hidden or disabled control gives 0, which callers read as no hit.
  if (!visible || !enabled) return 0;
  return PtInRect(&rect, pt) ? id : 0;
}

void CSWControl::SetBuddyControl(const CSWControlPtr& buddy) {
  // Only the control itself is rejected; longer cycles are stopped by SetBuddyChainState.
  if (buddy.get() == this) return;
  Buddy = buddy;
}

void CSWControl::SetBuddyChainState(int32_t state) {
  std::set<const CSWControl*> seen = {this};
  // seen starts with this, so a chain A->B->A stops at A without touching it. An expired weak
  // pointer also ends the walk.
  for (CSWControlPtr b = Buddy.lock(); b && seen.insert(b.get()).second; b = b->Buddy.lock()) b->State = state;
}

bool CSWControl::ProcessMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_CREATE:
      Created = true;
      break;
    case WM_MOUSEMOVE:
      // Buddies mirror hover (1) and leave (0), but not the press (2) set on button down.
      State = 1;
      SetBuddyChainState(1);
      break;
    case WM_MOUSELEAVE:
      State = 0;
      SetBuddyChainState(0);
      break;
    case WM_MOUSEHOVER:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
      break;
    case WM_LBUTTONDOWN:
      State = 2;
      // A click on a tab stop asks the owner for focus.
      if (keytabstop && Owner && IsWindow(Owner)) SendNotify(NotifyFocusWanted, false);
      break;
    case WM_LBUTTONUP:
      State = 1;
      // A click is reported on release, not on press.
      SendCommand();
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        SendCommand();
        if (keytabstop) RaiseWinEvent(EVENT_OBJECT_STATECHANGE);
      }
      break;
    case WM_DESTROY:
      // The window is going: clients holding this control's object must not reach it.
      DisconnectAccServer();
      // Returns false so the caller treats the message as unhandled.
      return false;
    default:
      return false;
  }
  result = 0;
  return true;
}

bool CSWControl::SetAttribute(std::string name, std::string value) {
  if (CSWObject::SetAttribute(name, value)) return true;
  using namespace UtilFunc;
  if (name == "id")
    id = AttrToInt(value);
  else if (name == "pos")
    pos = Utf8ToWide(value);
  else if (name == "visible")
    visible = AttrToBool(value);
  else if (name == "check")
    check = AttrToBool(value);
  else if (name == "keytabstop")
    keytabstop = AttrToBool(value);
  else if (name == "style")
    style = FindStyle(value);
  else if (name == "skin")
    skin = FindSkin(value);
  else if (name == "caption")
    caption = Utf8ToWide(value);
  else if (name == "tip")
    tip = Utf8ToWide(value);
  else if (name == "accname")
    accname = Utf8ToWide(value);
  else if (name == "HasRedDot")
    HasRedDot = AttrToBool(value);
  else if (name == "RedDotSkin")
    RedDotSkin = FindSkin(value);
  else if (name == "RedDotPos")
    RedDotPos = Utf8ToWide(value);
  else
    return false;
  return true;
}

bool CSWControl::Load(const boost::property_tree::ptree& attrs) {
  CSWObject::Load(attrs);
  // String references are resolved after all attributes are read.
  caption = ResolveStringRef(caption);
  tip = ResolveStringRef(tip);
  accname = ResolveStringRef(accname);
  // Example: a parent at (100,50) with pos "10,20,30,40" gives rect (110,70,140,90). The badge is
  // not offset here; it is added to rect when painting.
  if (!pos.empty()) rect = ParsePosRect(UtilFunc::WideToUtf8(pos));
  if (!RedDotPos.empty()) badge_ = ParsePosRect(UtilFunc::WideToUtf8(RedDotPos));
  // The parent's rect must already be final, so a container loads its own attributes before its
  // children.
  if (Parent) {
    RECT p = Parent->GetRect();
    rect = {UtilFunc::SatAdd(rect.left, p.left), UtilFunc::SatAdd(rect.top, p.top),
            UtilFunc::SatAdd(rect.right, p.left), UtilFunc::SatAdd(rect.bottom, p.top)};
  }
  return true;
}

Gdiplus::Rect CSWControl::DrawRect() const {
  return Gdiplus::Rect(rect.left, rect.top, UtilFunc::SatSub(rect.right, rect.left),
                       UtilFunc::SatSub(rect.bottom, rect.top));
}

void CSWControl::ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const {
  // When shown, the order is skin, badge skin, then style.
  if (!visible) return;
  if (skin) skins->push_back(skin);
  if (HasRedDot && RedDotSkin) skins->push_back(RedDotSkin);
  if (style) styles->push_back(style);
}

void CSWControl::Paint(ISWSurface& surface, HRGN clip, bool debug) {
  if (!visible) return;
  if (!Parent && clip) {
    // The tree's root makes the repaint region the surface's clip, so that
    // drawing skips what lies outside it (a clip the DC holds is not seen by
    // the drawing code).
    surface.BeginRepaint(clip);
    PaintClipped(surface, clip, debug);
    surface.EndRepaint();
    return;
  }
  PaintClipped(surface, clip, debug);
}

void CSWControl::PaintClipped(ISWSurface& surface, HRGN clip, bool debug) {
  if (debug) {
    Gdiplus::Rect r = DrawRect();
    // The frame is one pixel smaller, so it lies inside the rect.
    surface.DrawFrame(Gdiplus::Rect(r.X, r.Y, r.Width - 1, r.Height - 1), 0xFFFF0000);
  }
  const bool marked = focused && ShowsFocusMarks();
  const RECT drawn = marked ? MarkedRect() : rect;
  // A container always draws, since its children may lie in the clip when its own rect does not.
  // Leaves outside the clip skip OnDraw.
  if (IsContainer() || !clip || RectInRegion(clip, &drawn)) {
    OnDraw(surface, clip, debug);
    if (marked) DrawFocusMark(surface);
  }
  // The badge is drawn even when the clip test fails, at badge_ offset from the control's
  // top-left.
  if (HasRedDot && RedDotSkin) {
    Gdiplus::Rect r(UtilFunc::SatAdd(rect.left, badge_.left), UtilFunc::SatAdd(rect.top, badge_.top),
                    UtilFunc::SatSub(badge_.right, badge_.left), UtilFunc::SatSub(badge_.bottom, badge_.top));
    RedDotSkin->Draw(surface, r, 0, 1.0f);
  }
}

void CSWControl::DrawFocusMark(ISWSurface& surface) const {
  Gdiplus::Rect r;
  if (!FocusMarkRect(&r)) return;
  // Dark, half transparent: a darker blue on the blue buttons, a grey on white
  // ones; one device pixel per 100 % so it stays visible when scaled.
  const Gdiplus::ARGB color = 0xB0202830;
  const int32_t width = std::max<int32_t>(1, ScaleByDpi(1));
  // Each pass draws one frame, one pixel further in, and stops early on small rects. Example:
  // width 2 on a 10x10 rect gives frames at (0,0,9,9) and (1,1,7,7).
  for (int32_t i = 0; i < width && r.Width > 2 * i && r.Height > 2 * i; ++i)
    surface.DrawFrame(Gdiplus::Rect(r.X + i, r.Y + i, r.Width - 2 * i - 1, r.Height - 2 * i - 1), color);
}

void CSWControl::SendNotify(int32_t code, bool withRect, uint32_t wParam, uint32_t lParam) {
  if (!Owner || !IsWindow(Owner)) return;
  // The rect fields stay 0 unless withRect.
  SWNotify n = {0, static_cast<uint32_t>(id), code, 0, 0, 0, 0, wParam, lParam};
  if (withRect) {
    n.left = rect.left;
    n.top = rect.top;
    n.right = rect.right;
    n.bottom = rect.bottom;
  }
  SendMessageW(Owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void CSWControl::SendCommand() const {
  // Only the low 16 bits of the id fit: id 0x12345 arrives as 0x2345, with notification code 0.
  if (Owner && IsWindow(Owner)) SendMessageW(Owner, WM_COMMAND, MAKEWPARAM(id & 0xFFFF, 0), 0);
}

void CSWControl::RaiseWinEvent(DWORD event) const {
  // The child id -id matches the negative lookup of the container's get_accChild.
  if (Owner) NotifyWinEvent(event, Owner, OBJID_CLIENT, -id);
}

HRESULT CSWControl::get_accParent(IDispatch** parent) {
  // At the root, parent is left untouched.
  if (!Parent) return S_FALSE;
  IAccessible* acc = nullptr;
  HRESULT hr = Parent->GetAccessible(&acc);
  *parent = acc;
  return hr;
}

HRESULT CSWControl::get_accChildCount(long* count) {
  *count = 0;
  return S_OK;
}

HRESULT CSWControl::get_accName(VARIANT, BSTR* name) {
  // The name is accname, else tip, else caption.
  const std::wstring& text = !accname.empty() ? accname : !tip.empty() ? tip : caption;
  *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSWControl::get_accState(VARIANT, VARIANT* state) {
  state->vt = VT_I4;
  // Hidden, directly or through an ancestor: only STATE_SYSTEM_INVISIBLE is reported.
  if (!IsShown()) {
    state->lVal = STATE_SYSTEM_INVISIBLE;
    return S_OK;
  }
  state->lVal = STATE_SYSTEM_FOCUSABLE | (focused ? STATE_SYSTEM_FOCUSED : 0) | (check ? STATE_SYSTEM_CHECKED : 0) |
                (enabled ? 0 : STATE_SYSTEM_UNAVAILABLE);
  return S_OK;
}

HRESULT CSWControl::accHitTest(long x, long y, VARIANT* child) {
  POINT pt = {x, y};
  if (Owner) ScreenToClient(Owner, &pt);
  // S_FALSE when hidden or outside the rect.
  if (!IsShown() || !PtInRect(&rect, pt)) return S_FALSE;
  child->vt = VT_I4;
  child->lVal = CHILDID_SELF;
  return S_OK;
}

HRESULT CSWControl::accLocation(long* left, long* top, long* width, long* height, VARIANT) {
  POINT pt = {rect.left, rect.top};
  // Only the corner is converted; the size is taken straight from the client rect.
  if (Owner) ClientToScreen(Owner, &pt);
  *left = pt.x;
  *top = pt.y;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return S_OK;
}
