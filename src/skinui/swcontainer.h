#pragma once
// A control holding children: the div element and, through CSWView, the root.
#include <vector>

#include "skinui/swcontrol.h"

class CSWContainer : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "div"; }
  // Given the element: its attributes first, then one control per child element.
  bool Load(const boost::property_tree::ptree& element) override;
  bool SetAttribute(std::string name, std::string value) override;

  void SetOwner(HWND owner) override;
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  void ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const override;
  bool IsContainer() const override { return true; }
  void SetVisible(bool value) override;
  int32_t HitTest(POINT pt) const override;
  bool WantsHandCursor() const override { return false; }
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // A screen reader's walk: children 1..n in layout order; -n is the
  // control with id n anywhere below.
  HRESULT get_accChildCount(long* count) override;
  HRESULT get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  // The control a click at the point would reach, disabled ones included.
  HRESULT accHitTest(long x, long y, VARIANT* child) override;

  const std::vector<CSWControlPtr>& Children() const { return children_; }

 protected:
  std::vector<CSWControlPtr> children_;
  CSWSkin* skinbg = nullptr;
  uint32_t bgColor = 0;
};

// A new control of the tag's class, or empty for an unknown tag.
CSWControlPtr CreateControl(const std::string& tag);
// First control with the id, depth-first in document order (a container
// before its children). Id 0 finds nothing.
CSWControlPtr FindControlById(const CSWContainer& container, int32_t id);
