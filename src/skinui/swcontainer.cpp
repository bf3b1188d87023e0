/*
 * Builds and drives a tree of skinned controls. CreateControl turns an element tag into a new
 * control, and Load walks an element, creating one child per known tag. The container then passes
 * owner, visibility, painting, hit testing and four window messages down to children_, which holds
 * them in document order. Drawing, hit testing and lookup all use that order. The accessibility
 * methods expose children by 1-based position, or by negated id through FindControlById.
 */
#include "skinui/swcontainer.h"

#include <climits>

#include "skinui/attrvalue.h"
#include "skinui/resdoc.h"
#include "skinui/swedit.h"
#include "skinui/swlist.h"
#include "skinui/swscrollbar.h"
#include "skinui/swskin.h"
#include "skinui/swwidgets.h"

// Each tag gives a new control with default fields; attributes come later from Load. "div" is the
// only tag that makes a container, so only divs nest.
CSWControlPtr CreateControl(const std::string& tag) {
  if (tag == "div") return std::make_shared<CSWContainer>();
  if (tag == "img") return std::make_shared<CSWImage>();
  if (tag == "gif") return std::make_shared<CSWGifImage>();
  if (tag == "text") return std::make_shared<CSWText>();
  if (tag == "link") return std::make_shared<CSWLink>();
  if (tag == "button") return std::make_shared<CSWButton>();
  if (tag == "checkbox") return std::make_shared<CSWCheckBox>();
  if (tag == "progressbar") return std::make_shared<CSWProgressBar>();
  if (tag == "edit") return std::make_shared<CSWEdit>();
  if (tag == "richedit") return std::make_shared<CSWRichEdit>();
  if (tag == "scrollbar") return std::make_shared<CSWScrollbar>();
  if (tag == "list") return std::make_shared<CSWList>();
  return nullptr;
}

// Id 0 is every control's default, so it is refused rather than matching the first control without
// an id.
CSWControlPtr FindControlById(const CSWContainer& container, int32_t id) {
  if (id == 0) return nullptr;
  for (const CSWControlPtr& child : container.Children()) {
    if (child->GetId() == id) return child;
    if (child->IsContainer()) {
      // A container is tested before its descendants, so the first match in document order wins
      // over a deeper control with the same id.
      if (CSWControlPtr found = FindControlById(static_cast<const CSWContainer&>(*child), id)) return found;
    }
  }
  return nullptr;
}

namespace {

// The first shown control with an id whose rectangle holds the point, in
// document order through the containers: where the mouse goes.
CSWControlPtr AccessibleAt(const CSWContainer& container, POINT pt) {
  for (const CSWControlPtr& c : container.Children()) {
    // A hidden container hides its whole subtree from the search.
    if (!c->IsVisible()) continue;
    if (c->IsContainer()) {
      if (CSWControlPtr hit = AccessibleAt(static_cast<const CSWContainer&>(*c), pt)) return hit;
      // A container itself is never returned: when none of its descendants holds the point, the
      // search goes on with its next sibling.
      continue;
    }
    const RECT r = c->GetRect();
    // Controls with id 0 are passed over even when the point lies inside them.
    if (c->GetId() != 0 && PtInRect(&r, pt)) return c;
  }
  return nullptr;
}

HRESULT DispatchOf(CSWControl& control, IDispatch** out) {
  IAccessible* acc = nullptr;
  HRESULT hr = control.GetAccessible(&acc);
  *out = acc;
  return hr;
}

}  // namespace

HRESULT CSWContainer::get_accChildCount(long* count) {
  *count = static_cast<long>(children_.size());
  return S_OK;
}

HRESULT CSWContainer::get_accChild(VARIANT child, IDispatch** out) {
  const LONG n = child.lVal;
  if (n == 0 || n == LONG_MIN) return E_INVALIDARG;  // 0 is the container itself; LONG_MIN has no id
  if (n > 0) {
    // Positions count from 1: with 3 children, n = 3 is children_[2] and n = 4 is refused.
    if (static_cast<size_t>(n) > children_.size()) return E_INVALIDARG;
    return DispatchOf(*children_[static_cast<size_t>(n) - 1], out);
  }
  // A negative number names an id: child -7 looks up id 7 anywhere below this container.
  CSWControlPtr c = FindControlById(*this, -n);
  return c ? DispatchOf(*c, out) : E_FAIL;
}

HRESULT CSWContainer::get_accRole(VARIANT, VARIANT* role) {
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_GROUPING;
  return S_OK;
}

HRESULT CSWContainer::accHitTest(long x, long y, VARIANT* child) {
  POINT pt = {x, y};
  // The point arrives in screen coordinates; control rectangles are in the owner's client
  // coordinates.
  if (Owner) ScreenToClient(Owner, &pt);
  // If this container or any ancestor is hidden, nothing below is searched.
  CSWControlPtr hit = IsShown() ? AccessibleAt(*this, pt) : nullptr;
  // The base reports the container itself when the point lies in its rect, else S_FALSE.
  if (!hit) return CSWControl::accHitTest(x, y, child);
  IDispatch* disp = nullptr;
  HRESULT hr = DispatchOf(*hit, &disp);
  // A success with a null pointer becomes E_FAIL, so the caller never gets VT_DISPATCH holding
  // null.
  if (FAILED(hr) || !disp) return FAILED(hr) ? hr : E_FAIL;
  child->vt = VT_DISPATCH;
  child->pdispVal = disp;
  return S_OK;
}

bool CSWContainer::SetAttribute(std::string name, std::string value) {
  // Base attributes are tried first; only names it rejects can set skinbg or bgColor.
  if (CSWControl::SetAttribute(name, value)) return true;
  if (name == "skinbg")
    skinbg = FindSkin(value);
  else if (name == "bgColor")
    bgColor = UtilFunc::AttrToColor(value);
  else
    return false;
  return true;
}

bool CSWContainer::Load(const boost::property_tree::ptree& element) {
  for (const auto& child : element) {
    if (child.first == "<xmlattr>") {
      // Each child's Load adds this container's rect, so this must run before them; read_xml puts
      // the <xmlattr> node first.
      CSWControl::Load(child.second);
      continue;
    }
    CSWControlPtr control = CreateControl(child.first);
    if (!control) continue;  // comments, nested views, unknown tags
    // The parent is set before Load, which offsets the position by the parent's rect.
    control->SetParent(this);
    // A control element without attributes is an error (ptree_bad_path).
    const auto& attrs = child.second.get_child("<xmlattr>");
    // A container gets its whole element so it can recurse; a leaf gets only the attribute node. A
    // div without attributes still throws at the line above.
    control->Load(control->IsContainer() ? child.second : attrs);
    // Under a hidden container, each child is hidden as it loads, whatever its own visible
    // attribute says.
    if (!visible) control->SetVisible(false);
    children_.push_back(control);
  }
  return true;
}

void CSWContainer::SetOwner(HWND owner) {
  CSWControl::SetOwner(owner);
  for (const CSWControlPtr& c : children_) c->SetOwner(owner);
}

void CSWContainer::OnDraw(ISWSurface& surface, HRGN clip, bool debug) {
  // skinbg wins over bgColor, and a bgColor of 0 fills nothing.
  if (skinbg) {
    Gdiplus::Rect r = DrawRect();
    skinbg->Draw(surface, r, 0, 1.0f);
  } else if (bgColor != 0) {
    surface.FillRect(DrawRect(), bgColor);
  }
  // Children are painted after the background in document order, so later ones draw over earlier
  // ones.
  for (const CSWControlPtr& c : children_) c->Paint(surface, clip, debug);
}

void CSWContainer::ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const {
  if (!visible) return;
  if (skinbg) skins->push_back(skinbg);
  CSWControl::ListDrawn(skins, styles);
  for (const CSWControlPtr& c : children_) c->ListDrawn(skins, styles);
}

void CSWContainer::SetVisible(bool value) {
  CSWControl::SetVisible(value);
  // Every descendant takes the new value, overwriting what each child had set on its own.
  for (const CSWControlPtr& c : children_) c->SetVisible(value);
}

int32_t CSWContainer::HitTest(POINT pt) const {
  if (!visible) return 0;
  // Returns the first hit in document order; the container's own id is never returned.
  for (const CSWControlPtr& c : children_) {
    if (int32_t hit = c->HitTest(pt)) return hit;
  }
  return 0;
}

bool CSWContainer::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Only these four messages are broadcast; every other message goes to the base handler for the
  // container alone.
  if (msg == WM_CREATE || msg == WM_DESTROY || msg == WM_TIMER || msg == WM_MOVE) {
    // A copy: a child may change the list while it handles the message.
    std::vector<CSWControlPtr> children = children_;
    for (const CSWControlPtr& c : children) {
      // WM_MOVE only reaches controls with windows, and containers that may hold some.
      if (msg == WM_MOVE && !c->HasWindow() && !c->IsContainer()) continue;
      // Two-step creation: with kCreateDrawn, leaves with windows are skipped, and with
      // kCreateWindows, leaves without. Containers always get the message so they can filter their
      // own children. With lParam 0, nothing is skipped.
      if (msg == WM_CREATE && !c->IsContainer() && lParam == (c->HasWindow() ? kCreateDrawn : kCreateWindows)) continue;
      LRESULT r = 0;
      c->ProcessMessage(hwnd, msg, wParam, lParam, r);
    }
    // WM_CREATE falls through to the base, which marks the container Created.
    if (msg != WM_CREATE) {
      if (msg == WM_DESTROY) {
        // Children are released only after each has handled WM_DESTROY from the copy.
        children_.clear();
        DisconnectAccServer();
      }
      result = 0;
      return true;
    }
  }
  return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
}
