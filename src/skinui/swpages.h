#pragma once
// A dialog's pages: containers of one layout, shown one at a time. Each page
// declares its controls, the control that takes the focus when it opens,
// what Enter presses and whether the window may close; the dialog decides
// which page comes next and the table does the showing.
#include <utility>
#include <vector>

class CSWView;

struct SWPage {
  int id;              // the page's container
  int closeButton;     // the close button of its title bar; 0 for none
  int minimiseButton;  // the minimise button of its title bar; 0 for none
  // Its other controls whose press is a command.
  std::vector<int> buttons;
  // Takes the focus mark when the page opens while the mark rests elsewhere.
  int focus;
  // Pressed by Enter unless Enter presses the focused control; 0 for nothing.
  int enter;
  // Enter presses the control of the page that has the focus.
  bool enterPressesFocus;
  // The window may close while the page shows.
  bool closable;
};

class CSWPages {
 public:
  explicit CSWPages(std::vector<SWPage> pages) : pages_(std::move(pages)) {}

  const std::vector<SWPage>& All() const { return pages_; }
  // Null for an id that is not a page.
  const SWPage* Find(int page) const;
  // Whether `control` is the page's close, minimise or other button.
  bool Owns(int page, int control) const;
  // Of any page.
  bool IsCloseButton(int control) const;
  bool IsMinimiseButton(int control) const;
  // The control Enter presses on `page` while `focused` (0: none) has the
  // focus; 0 for nothing.
  int EnterTarget(int page, int focused) const;
  // Pages not in the table may close.
  bool Closable(int page) const;

  // The first page of the table that `view` shows; 0 when none.
  int Shown(const CSWView& view) const;
  // Shows `page` alone. A focus mark left outside it follows to the page's
  // focus control, so Space, Enter and a screen reader stay on a control the
  // user can see.
  void Show(CSWView& view, int page) const;

 private:
  std::vector<SWPage> pages_;
};
