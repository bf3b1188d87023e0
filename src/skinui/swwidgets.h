#pragma once
// The leaf controls a layout creates by tag: images, texts, links, buttons,
// check boxes and progress bars.
#include "skinui/swcontrol.h"

class CSWImage : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "img"; }
  bool WantsHandCursor() const override { return false; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
};

// Times the frames of an animated skin while the control is shown; each
// frame repaints the control's rectangle, and the view sends what else
// waits (a progress bar's step) with it.
class CSWGifImage : public CSWImage {
 public:
  bool MatchTag(const std::string& name) const override { return name == "gif"; }
  void SetVisible(bool value) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  UINT_PTR GetTimerId() const { return timerId_; }

 protected:
  // The owner window's timer; the returned id replaces ours (0: failed).
  virtual UINT_PTR SetFrameTimer(UINT_PTR id, UINT ms);
  virtual void KillFrameTimer(UINT_PTR id);

 private:
  bool Animated() const;
  bool OwnerExists() const { return Owner && IsWindow(Owner); }
  void StartAnimation();
  bool ArmTimer();
  // Tells the view at the tree's root, if any.
  void ReportRunning(bool running);

  UINT_PTR timerId_ = 0;
};

class CSWText : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "text"; }
  bool WantsHandCursor() const override { return false; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;

 protected:
  bool FocusMarkRect(Gdiplus::Rect* out) const override;
};

// Draws as a text; its style underlines it on hover.
class CSWLink : public CSWText {
 public:
  bool MatchTag(const std::string& name) const override { return name == "link"; }
  bool WantsHandCursor() const override { return true; }
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
};

class CSWButton : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "button"; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;

 protected:
  bool FocusMarkRect(Gdiplus::Rect* out) const override;
};

// Skin cells: unchecked, unchecked-hot, checked, checked-hot.
class CSWCheckBox : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "checkbox"; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override;
  // Toggles as a click does.
  HRESULT accDoDefaultAction(VARIANT child) override;

 protected:
  bool FocusMarkRect(Gdiplus::Rect* out) const override;

 private:
  void Toggle();
  void RaiseToggleEvents() const;
};

// A background skin with a bar skin over it, the bar as wide as the
// position's share of the control (position in per cent).
class CSWProgressBar : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "progressbar"; }
  bool WantsHandCursor() const override { return false; }
  bool SetAttribute(std::string name, std::string value) override;
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  void ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const override;
  int32_t GetPos() const { return progresspos; }
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  // The position as a screen reader says it: "40%".
  HRESULT get_accValue(VARIANT child, BSTR* value) override;
  // The bar's width for the position, never outside 0..control width.
  int32_t BarWidth() const;

 protected:
  int32_t progresspos = 0;
  bool ShowPercent = false;
  CSWSkin* skinbar = nullptr;
  CSWSkin* skinbg = nullptr;
};
