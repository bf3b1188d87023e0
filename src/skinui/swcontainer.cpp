#include "skinui/swcontainer.h"

#include "skinui/attrvalue.h"
#include "skinui/resdoc.h"
#include "skinui/swedit.h"
#include "skinui/swlist.h"
#include "skinui/swscrollbar.h"
#include "skinui/swskin.h"
#include "skinui/swwidgets.h"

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

CSWControlPtr FindControlById(const CSWContainer& container, int32_t id) {
  if (id == 0) return nullptr;
  for (const CSWControlPtr& child : container.Children()) {
    if (child->GetId() == id) return child;
    if (child->IsContainer()) {
      if (CSWControlPtr found = FindControlById(static_cast<const CSWContainer&>(*child), id)) return found;
    }
  }
  return nullptr;
}

bool CSWContainer::SetAttribute(std::string name, std::string value) {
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
      CSWControl::Load(child.second);
      continue;
    }
    CSWControlPtr control = CreateControl(child.first);
    if (!control) continue;  // comments, nested views, unknown tags
    control->SetParent(this);
    // A control element without attributes is an error (ptree_bad_path).
    const auto& attrs = child.second.get_child("<xmlattr>");
    control->Load(control->IsContainer() ? child.second : attrs);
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
  if (skinbg) {
    Gdiplus::Rect r = DrawRect();
    skinbg->Draw(surface, r, 0, 1.0f);
  } else if (bgColor != 0) {
    surface.FillRect(DrawRect(), bgColor);
  }
  for (const CSWControlPtr& c : children_) c->Paint(surface, clip, debug);
}

void CSWContainer::SetVisible(bool value) {
  CSWControl::SetVisible(value);
  for (const CSWControlPtr& c : children_) c->SetVisible(value);
}

int32_t CSWContainer::HitTest(POINT pt) const {
  if (!visible) return 0;
  for (const CSWControlPtr& c : children_) {
    if (int32_t hit = c->HitTest(pt)) return hit;
  }
  return 0;
}

bool CSWContainer::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_CREATE || msg == WM_DESTROY || msg == WM_TIMER || msg == WM_MOVE) {
    // A copy: a child may change the list while it handles the message.
    std::vector<CSWControlPtr> children = children_;
    for (const CSWControlPtr& c : children) {
      if (msg == WM_MOVE && !c->HasWindow() && !c->IsContainer()) continue;
      LRESULT r = 0;
      c->ClearHandled();
      c->ProcessMessage(hwnd, msg, wParam, lParam, r);
    }
    if (msg != WM_CREATE) {
      if (msg == WM_DESTROY) {
        children_.clear();
        DisconnectAccServer();
      }
      Handled = true;
      result = 0;
      return true;
    }
  }
  return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
}
