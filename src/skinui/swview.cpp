/*
 * Routes the owner window's messages into the tree of skinned controls: mouse input goes to the
 * control that holds the capture or to the one under the pointer, keys go to the focused control,
 * and Tab searches the tree for the next tab stop. Each change adds control rectangles to dirty_,
 * and PostRepaint posts a single repaint request to the owner. It can hold that request back while
 * animations run. Hot, hover, capture and focus are shared references that WM_DESTROY drops, and
 * control notifications change capture, focus and the dirty area.
 */
#include "skinui/swview.h"

#include <windowsx.h>

#include <climits>

#include "common/log.h"
#include "skinui/attrvalue.h"

namespace {

// The Tab search of one container: until `passed`, only containers are
// entered (looking for the current control); after it the first visible tab
// stop wins. Passing the current control in a nested container does not
// carry over to this level.
CSWControlPtr FindTabStop(const CSWContainer& c, int32_t current, bool backward, bool passed) {
  const auto& kids = c.Children();
  const int n = static_cast<int>(kids.size());
  for (int k = 0; k < n; ++k) {
    // When backward is set the children are walked from last to first: with n = 3, k = 0 reads
    // index 2.
    const CSWControlPtr& child = kids[backward ? n - 1 - k : k];
    if (!passed) {
      if (child->GetId() == current) {
        passed = true;
        continue;
      }
      if (child->IsContainer()) {
        // Before `current` is reached, a nested container is searched with passed false, so a hit
        // here is a tab stop that follows `current` inside that container.
        if (CSWControlPtr r = FindTabStop(static_cast<const CSWContainer&>(*child), current, backward, false)) return r;
      }
      continue;
    }
    if (child->IsContainer()) {
      // Once `current` is passed, the first tab stop inside a following container wins; a
      // container itself is never returned.
      if (CSWControlPtr r = FindTabStop(static_cast<const CSWContainer&>(*child), current, backward, true)) return r;
      continue;
    }
    if (child->IsVisible() && child->GetKeyTabStop()) return child;
  }
  return nullptr;
}

// GET_X_LPARAM and GET_Y_LPARAM keep negative coordinates that a plain LOWORD or HIWORD would turn
// into large positive values.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The tags that take the mouse button; a press anywhere else drags the window.
bool TakesButton(const CSWControl& c) {
  for (const char* tag : {"button", "link", "checkbox", "edit", "richedit", "scrollbar", "list"})
    if (c.MatchTag(tag)) return true;
  return false;
}

}  // namespace

// The first child in children_ order with a nonzero hit wins. A container answers with the id of
// the control hit inside it, and that id is resolved by searching the container.
CSWControlPtr CSWView::TargetAt(POINT pt) const {
  for (const CSWControlPtr& child : children_) {
    int32_t hit = child->HitTest(pt);
    if (!hit) continue;
    if (child->IsContainer()) return FindControlById(static_cast<const CSWContainer&>(*child), hit);
    return child;
  }
  return nullptr;
}

// A focus mark left on a hidden control counts as no focus.
CSWControlPtr CSWView::ShownFocus() const {
  CSWControlPtr f = FocusControl;
  return f && f->IsShown() ? f : nullptr;
}

// The answer comes through `r`, and ProcessMessage's own return value is ignored; a null control
// gives 0.
LRESULT CSWView::SendTo(CSWControlPtr control, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!control) return r;
  control->ProcessMessage(nullptr, msg, wParam, lParam, r);
  return r;
}

void CSWView::InvalidateControl(const CSWControlPtr& control) {
  if (!Created || !control) return;
  // Nothing is recorded before the view is created, and a control's buddy is repainted along with
  // it.
  dirty_.push_back(control->GetRect());
  if (CSWControlPtr buddy = control->GetBuddy()) dirty_.push_back(buddy->GetRect());
}

void CSWView::PostRepaint(bool canWait) {
  // An empty dirty list means the whole view, so a request that recorded nothing repaints
  // everything.
  if (dirty_.empty()) dirty_.push_back(RECT{0, 0, INT_MAX, INT_MAX});
  // While repaintPosted_ is set no second message is posted. When the caller can wait and
  // animations are running, the dirty rectangles stay until the last animation stops.
  if ((canWait && Animating()) || repaintPosted_) return;
  if (Created && Owner && IsWindow(Owner))
    repaintPosted_ = PostMessageW(Owner, RepaintRequest, kPostedRepaint, 0) != FALSE;
}

// animations_ is a set, so a control that reports running twice still needs only one stop.
void CSWView::AnimationRunning(const CSWControl* control, bool running) {
  if (running) {
    animations_.insert(control);
    return;
  }
  // Whatever waited for the last frame goes out now.
  if (animations_.erase(control) && animations_.empty() && !dirty_.empty()) PostRepaint();
}

void CSWView::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  POINT pt = PointOf(lParam);
  // While a control holds the capture, moves go only to it, with no hit test and no hot or hover
  // change, and each move repaints it.
  if (CaptureControl) {
    CSWControlPtr c = CaptureControl;
    SendTo(c, WM_MOUSEMOVE, wParam, MAKELPARAM(pt.x, pt.y));
    InvalidateControl(c);
    PostRepaint();
    return;
  }
  // Hover and leave tracking is requested again on every move, with a 200 ms hover time.
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, Owner, 200};
  Tracking = Owner && TrackMouseEvent(&tme);
  CSWControlPtr target = TargetAt(pt);
  if (target) SendTo(target, WM_MOUSEMOVE, wParam, MAKELPARAM(pt.x, pt.y));
  bool changed = false;
  // When the pointer moves to another control, the old hot control gets a leave and both are
  // invalidated; a null target is skipped by InvalidateControl.
  if (target != HotControl) {
    if (CSWControlPtr old = HotControl) {
      SendTo(old, WM_MOUSELEAVE, 0, 0);
      InvalidateControl(old);
    }
    InvalidateControl(target);
    changed = true;
  }
  HotControl = target;
  // A hover state ends as soon as the pointer is over a different control or over none.
  if (HoverControl && HoverControl != target) {
    CSWControlPtr hover = HoverControl;
    SendTo(hover, WM_MOUSELEAVE, 0, 0);
    InvalidateControl(hover);
    HoverControl.reset();
    PostRepaint();
  } else if (changed) {
    PostRepaint();
  }
}

void CSWView::OnTab(bool backward) {
  // The owner window takes keyboard focus first so that later key messages reach this view.
  if (Owner && GetFocus() != Owner) SetFocus(Owner);
  int32_t current = FocusControl ? FocusControl->GetId() : 0;
  // A current id of 0 means nothing is focused: the search starts already passed, so the first tab
  // stop wins.
  CSWControlPtr found = FindTabStop(*this, current, backward, current == 0);
  // If no tab stop follows the current one, the search wraps to the first one, or to the last one
  // when going backward.
  if (!found) found = FindTabStop(*this, 0, backward, true);
  if (!found) return;
  FocusMarks = true;
  if (CSWControlPtr old = FocusControl) old->SendNotify(NotifyFocusLost, false);
  FocusControl = found;
  found->SendNotify(NotifyFocusWanted, false);
}

void CSWView::OnNotify(const SWNotify& n) {
  switch (n.code) {
    case NotifyRepaint:
      // The rectangle carried by the notification joins the dirty list.
      dirty_.push_back(RECT{n.left, n.top, n.right, n.bottom});
      PostRepaint();
      break;
    case NotifyCapture:
      CaptureControl = FindControlById(*this, static_cast<int32_t>(n.idFrom));
      break;
    case NotifyFocusWanted: {
      // The old control is told it lost focus before FocusControl changes, and the new control is
      // then marked focused.
      if (CSWControlPtr old = FocusControl) old->SendNotify(NotifyFocusLost, false);
      FocusControl = FindControlById(*this, static_cast<int32_t>(n.idFrom));
      if (CSWControlPtr f = FocusControl) f->SetFocused(true);
      break;
    }
    case NotifyFocusLost:
      if (CSWControlPtr c = FindControlById(*this, static_cast<int32_t>(n.idFrom))) c->SetFocused(false);
      break;
  }
}

bool CSWView::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const bool mouse = msg == WM_MOUSEMOVE || msg == WM_MOUSEHOVER || msg == WM_MOUSELEAVE || msg == WM_LBUTTONDOWN ||
                     msg == WM_LBUTTONUP || msg == WM_MOUSEWHEEL;
  // While the mouse is blocked, these messages are swallowed with result 0.
  if (mouse && MouseBlocked()) {
    result = 0;
    return true;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      break;
    case WM_MOUSEHOVER:
      // During a capture hover is ignored, and a second hover over the same control does nothing.
      if (!CaptureControl) {
        CSWControlPtr target = TargetAt(PointOf(lParam));
        if (target && target != HoverControl) {
          SendTo(target, WM_MOUSEHOVER, wParam, lParam);
          InvalidateControl(target);
          HoverControl = target;
          PostRepaint();
        }
      }
      break;
    case WM_MOUSELEAVE:
      if (!CaptureControl) {
        Tracking = false;
        CSWControlPtr hot = HotControl;
        if (hot) {
          SendTo(hot, WM_MOUSELEAVE, 0, 0);
          InvalidateControl(hot);
          HotControl.reset();
        }
        HoverControl.reset();
        if (hot) PostRepaint();
      }
      break;
    case WM_LBUTTONDOWN: {
      CSWControlPtr target = TargetAt(PointOf(lParam));
      // Only controls that take the button receive the press. Anywhere else the owner gets a
      // system command so the window can be dragged.
      if (target && TakesButton(*target)) {
        SendTo(target, WM_LBUTTONDOWN, wParam, lParam);
        InvalidateControl(target);
        PostRepaint();
      } else if (Owner && IsWindow(Owner)) {
        SendMessageW(Owner, WM_SYSCOMMAND, 0xF012, 0);
      }
      break;
    }
    case WM_LBUTTONUP:
      // A capture ends on button up, and the release goes to the capturing control even when the
      // pointer has left it.
      if (CSWControlPtr cap = CaptureControl) {
        SendTo(cap, WM_LBUTTONUP, wParam, lParam);
        CaptureControl.reset();
      } else if (CSWControlPtr target = TargetAt(PointOf(lParam))) {
        SendTo(target, WM_LBUTTONUP, wParam, lParam);
        InvalidateControl(target);
        PostRepaint();
      }
      break;
    case WM_MOUSEWHEEL:
      if (!CaptureControl) {
        if (CSWControlPtr target = TargetAt(PointOf(lParam))) {
          // The wParam is rebuilt from the key state and the wheel delta before it is passed on.
          WPARAM wp = MAKEWPARAM(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam));
          // The control is repainted only when it reports that it handled the wheel.
          if (SendTo(target, WM_MOUSEWHEEL, wp, lParam)) {
            InvalidateControl(target);
            PostRepaint();
          }
        }
      }
      // The wheel is always reported as handled, even with no target or during a capture.
      result = 1;
      return true;
    case WM_SETCURSOR: {
      UINT mouseMsg = HIWORD(lParam);
      // When another kind of message triggered the cursor query, returning false leaves it to
      // default handling.
      if (mouseMsg < 0x200 || mouseMsg > 0x20E) return false;  // not ours
      if (MouseBlocked()) {
        result = 0;
      } else {
        bool hand = HotControl && HotControl->WantsHandCursor();
        SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
        result = 1;
      }
      return true;
    }
    case WM_KEYDOWN:
      // GetKeyState is negative while Shift is held, which makes Tab go backward.
      if (wParam == VK_TAB)
        OnTab(GetKeyState(VK_SHIFT) < 0);
      else
        SendTo(ShownFocus(), WM_KEYDOWN, wParam, lParam);
      break;
    case WM_KEYUP:
      // A focus mark left on a page that was hidden since takes no keys:
      // Space must not press a button nobody can see.
      SendTo(ShownFocus(), WM_KEYUP, wParam, lParam);
      break;
    case WM_NOTIFY: {
      const SWNotify* n = AsSWNotify(lParam);
      // Codes outside the view's range, and NotifyEditKey inside it, go to the container.
      if (!n || n->code < NotifyRepaint || n->code > NotifyFocusWanted || n->code == NotifyEditKey)
        return CSWContainer::ProcessMessage(hwnd, msg, wParam, lParam, result);
      OnNotify(*n);
      break;
    }
    case WM_DESTROY:
      // The window is gone: drop every reference into the tree.
      HotControl.reset();
      HoverControl.reset();
      CaptureControl.reset();
      FocusControl.reset();
      Tracking = false;
      animations_.clear();
      return CSWContainer::ProcessMessage(hwnd, msg, wParam, lParam, result);
    default:
      return CSWContainer::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
  // Every message handled by a case that breaks out of the switch reports result 0.
  result = 0;
  return true;
}

void CSWView::SetControlText(int32_t id, const std::wstring& text) {
  CSWControlPtr c = FindControlById(*this, id);
  if (!c) return;
  c->SetCaption(text);
  InvalidateControl(c);
  PostRepaint();
}

void CSWView::SetControlVisible(int32_t id, bool show) {
  CSWControlPtr c = FindControlById(*this, id);
  if (!c) return;
  c->SetVisible(show);
  InvalidateControl(c);
  PostRepaint();
}

void CSWView::SetBuddy(int32_t buddyId, int32_t controlId) {
  CSWControlPtr buddy = FindControlById(*this, buddyId);
  CSWControlPtr c = FindControlById(*this, controlId);
  if (buddy && c) c->SetBuddyControl(buddy);
}

void CSWView::SetControlAttribute(const std::string& name, const std::string& value) {
  // Acts only on the control with id 1204. PostRepaint(true) lets this repaint wait for running
  // animations.
  CSWControlPtr c = FindControlById(*this, 1204);
  if (!c) return;
  c->SetAttribute(name, value);
  InvalidateControl(c);
  PostRepaint(true);
}

std::wstring CSWView::GetControlText() const {
  // Returns an empty string when no control has id 1112.
  CSWControlPtr c = FindControlById(*this, 1112);
  return c ? c->GetCaption() : std::wstring();
}

HRESULT CSWView::get_accFocus(VARIANT* child) {
  CSWControlPtr f = ShownFocus();
  // Without a shown control that holds focus, S_FALSE tells the caller that nothing here has
  // focus.
  if (!f || !f->HasFocus()) return S_FALSE;
  IAccessible* acc = nullptr;
  HRESULT hr = f->GetAccessible(&acc);
  // A successful call that returns no object is reported as E_FAIL.
  if (FAILED(hr) || !acc) return FAILED(hr) ? hr : E_FAIL;
  child->vt = VT_DISPATCH;
  // The interface from GetAccessible goes to the caller inside the VARIANT.
  child->pdispVal = acc;
  return S_OK;
}

HRESULT CSWView::get_accParent(IDispatch** parent) {
  if (!Owner || !IsWindow(Owner)) return S_FALSE;
  // The parent is the owner window's accessible object; without a live owner the answer is
  // S_FALSE.
  return AccessibleObjectFromWindow(Owner, OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent));
}

HRESULT CSWView::get_accRole(VARIANT, VARIANT* role) {
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_WINDOW;
  return S_OK;
}
