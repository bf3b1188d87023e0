#pragma once
// The root of a window's control tree: routes the window's input to the
// controls, keeps the focus mark and collects the rectangles to repaint.
#include <set>
#include <vector>

#include "skinui/swcontainer.h"

// wParam of the repaint request the view posts (a sent one is 0).
constexpr WPARAM kPostedRepaint = 1;

class CSWView : public CSWContainer {
 public:
  bool MatchTag(const std::string& name) const override { return name == "view"; }
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  // The window's own object: a reader walks up from the tree to the window.
  HRESULT get_accParent(IDispatch** parent) override;
  // The control holding the focus mark, while it is shown.
  HRESULT get_accFocus(VARIANT* child) override;

  // Operations by id; nothing when the id is not in the tree.
  void SetControlText(int32_t id, const std::wstring& text);
  void SetControlVisible(int32_t id, bool visible);
  void SetBuddy(int32_t buddyId, int32_t controlId);
  void SetControlAttribute(const std::string& name, const std::string& value);
  std::wstring GetControlText() const;

  void InvalidateControl(const CSWControlPtr& control);
  // Asks the owner to repaint the dirty rectangles (all when none is listed);
  // one request is posted at a time. `canWait`: while an animation runs, the
  // rectangles go out with its next frame instead, in the same push.
  void PostRepaint(bool canWait = false);
  // The host took the posted request.
  void PostedRepaintTaken() { repaintPosted_ = false; }
  std::vector<RECT>& DirtyRects() { return dirty_; }
  // Animated controls report while they run; their frames carry waiting repaints.
  void AnimationRunning(const CSWControl* control, bool running);
  bool Animating() const { return !animations_.empty(); }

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
  bool repaintPosted_ = false;
  std::set<const CSWControl*> animations_;
};
