/*
 * Answers questions about a dialog's page table by looking pages up by container id. It switches
 * pages by hiding every other page and showing the chosen one. When the focus rested outside that
 * page, it then asks the page's focus control to take the focus.
 */
#include "skinui/swpages.h"

#include <algorithm>

#include "skinui/swcontainer.h"
#include "skinui/swview.h"

namespace {

bool Inside(const CSWControl& control, int container) {
  // The control itself counts first, then each parent up the chain.
  for (const CSWControl* c = &control; c; c = c->GetParent()) {
    if (c->GetId() == container) return true;
  }
  return false;
}

}  // namespace

const SWPage* CSWPages::Find(int page) const {
  auto it = std::find_if(pages_.begin(), pages_.end(), [page](const SWPage& p) { return p.id == page; });
  return it == pages_.end() ? nullptr : &*it;
}

bool CSWPages::Owns(int page, int control) const {
  const SWPage* p = Find(page);
  // 0 marks an absent button, so it never belongs to a page.
  if (!p || control == 0) return false;
  return control == p->closeButton || control == p->minimiseButton ||
         std::find(p->buttons.begin(), p->buttons.end(), control) != p->buttons.end();
}

bool CSWPages::IsCloseButton(int control) const {
  return control != 0 &&
         std::any_of(pages_.begin(), pages_.end(), [control](const SWPage& p) { return p.closeButton == control; });
}

bool CSWPages::IsMinimiseButton(int control) const {
  return control != 0 &&
         std::any_of(pages_.begin(), pages_.end(), [control](const SWPage& p) { return p.minimiseButton == control; });
}

int CSWPages::EnterTarget(int page, int focused) const {
  const SWPage* p = Find(page);
  if (!p) return 0;
  // The focused control wins only when enterPressesFocus is set and the page owns it.
  if (p->enterPressesFocus && Owns(page, focused)) return focused;
  return p->enter;
}

bool CSWPages::Closable(int page) const {
  const SWPage* p = Find(page);
  return !p || p->closable;
}

int CSWPages::Shown(const CSWView& view) const {
  for (const SWPage& p : pages_) {
    CSWControlPtr c = FindControlById(view, p.id);
    if (c && c->IsVisible()) return p.id;
  }
  return 0;
}

void CSWPages::Show(CSWView& view, int page) const {
  CSWControlPtr focus = view.GetFocusControl();
  // Without a focused control nothing moves, and a focus already inside the page stays where it
  // is.
  const bool keyboardUser = focus && !Inside(*focus, page);
  for (const SWPage& p : pages_) {
    if (p.id != page) view.SetControlVisible(p.id, false);
  }
  view.SetControlVisible(page, true);
  const SWPage* p = Find(page);
  if (!keyboardUser || !p) return;
  // The request is a notification from that control; a focus id not found in the view does
  // nothing.
  if (CSWControlPtr c = FindControlById(view, p->focus)) c->SendNotify(NotifyFocusWanted, false);
}
