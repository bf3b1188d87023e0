#pragma once
// An owner-drawn list: items stacked top to bottom, each as wide as the list,
// supplied and drawn by an item source that the owner provides, scrolled by
// an embedded scroll bar along the right edge.
#include <memory>

#include "skinui/swscrollbar.h"

// Implemented by the owner of a list. Indices run 0 .. GetItemCount() - 1;
// rectangles are window pixels.
class ISWItemSource {
 public:
  virtual ~ISWItemSource() = default;
  virtual int GetItemCount() = 0;
  virtual void DrawItem(ISWSurface& surface, CSWStyle* style, int index, int left, int top, int right, int bottom,
                        bool hot, bool pressed) = 0;
  // A mouse move or button message over an item; x from the list's left
  // edge, y from the item's top. Non-zero asks for the item to be repainted.
  virtual int OnItemMouse(UINT msg, int index, int x, int y) = 0;
  // Not called by the list; kept so that sources built for this interface
  // keep their slot order.
  virtual int Reserved() { return 0; }
  virtual int GetTotalHeight() = 0;
  virtual int GetItemHeight(int index) = 0;
};
typedef std::shared_ptr<ISWItemSource> ISWItemSourcePtr;

class CSWList : public CSWControl {
 public:
  CSWList();
  bool MatchTag(const std::string& name) const override { return name == "list"; }
  void SetOwner(HWND owner) override;
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Hands the list its items; empty takes them away. Meant for before the
  // window is created; later, the sizes, the wheel step and the thumb are
  // measured again and the list is repainted. Calling it again with the
  // same source re-measures after the items changed.
  void SetItemSource(const ISWItemSourcePtr& source);
  ISWItemSourcePtr GetItemSource() const { return source_; }
  CSWScrollbar& Scrollbar() { return bar_; }
  int GetHotItem() const { return hot_; }
  int GetPressedItem() const { return pressed_; }
  // Content pixels the items are moved up by: the scroll position while the
  // bar is shown, else 0.
  int ScrollOffset() const { return bar_.IsVisible() ? bar_.GetPosition() : 0; }
  // The item's rectangle in window pixels, scrolled, not clipped.
  RECT ItemRect(int index) const;

 private:
  // Content and page sizes, thumb and wheel step from the source.
  void Measure();
  void HitItem(UINT msg, POINT pt);
  // Repaint request for the visible part of an item; nothing for -1.
  void RepaintItem(int index);

  CSWScrollbar bar_;
  ISWItemSourcePtr source_;
  int hot_ = -1;
  int pressed_ = -1;
};
