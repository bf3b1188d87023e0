#pragma once
// The root of a window's control tree: routes the window's input to the
// controls, keeps the focus mark and collects the rectangles to repaint.
#include <vector>

#include "skinui/swcontainer.h"

class CSWView : public CSWContainer {
 public:
  bool MatchTag(const std::string& name) const override { return name == "view"; }
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  // The control holding the focus mark, while it is shown.
  HRESULT get_accFocus(VARIANT* child) override;

  // Operations by id; nothing when the id is not in the tree.
  void SetControlText(int32_t id, const std::wstring& text);
  void SetControlVisible(int32_t id, bool visible);
  void SetBuddy(int32_t buddyId, int32_t controlId);
  void SetControlAttribute(const std::string& name, const std::string& value);
  std::wstring GetControlText() const;

  void InvalidateControl(const CSWControlPtr& control);
  void PostRepaint();
  std::vector<RECT>& DirtyRects() { return dirty_; }

  // The control a point falls on, or empty.
  CSWControlPtr TargetAt(POINT pt) const;
  CSWControlPtr GetHotControl() const { return HotControl; }
  CSWControlPtr GetHoverControl() const { return HoverControl; }
  CSWControlPtr GetCaptureControl() const { return CaptureControl; }
  CSWControlPtr GetFocusControl() const { return FocusControl; }
  bool IsTracking() const { return Tracking; }
  bool ShowsFocusMarks() const override { return FocusMarks; }

 private:
  // Sends a message to one control, which stays alive for the dispatch.
  LRESULT SendTo(CSWControlPtr control, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WPARAM wParam, LPARAM lParam);
  void OnTab(bool backward);
  // The focus control when it is shown, else null.
  CSWControlPtr ShownFocus() const;
  void OnNotify(const SWNotify& n);
  bool MouseBlocked() const { return !enabled || !visible; }

  bool Tracking = false;
  // Set by the first Tab: from then on the focused control shows its mark.
  bool FocusMarks = false;
  CSWControlPtr HoverControl;
  CSWControlPtr HotControl;
  CSWControlPtr CaptureControl;
  CSWControlPtr FocusControl;
  std::vector<RECT> dirty_;
};
