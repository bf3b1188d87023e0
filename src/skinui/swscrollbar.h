#pragma once
// A vertical skinned scroll bar: a track and a thumb whose length and place
// show which part of a taller content is in view. Positions are content
// pixels; the thumb moves in track pixels scaled by page / content.
#include "skinui/swcontrol.h"

class CSWScrollbar : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "scrollbar"; }
  bool SetAttribute(std::string name, std::string value) override;
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  bool WantsHandCursor() const override { return false; }
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Answer success and leave the result as it is.
  HRESULT get_accRole(VARIANT, VARIANT*) override { return S_OK; }
  HRESULT get_accState(VARIANT, VARIANT*) override { return S_OK; }

  // Lays out the thumb for the current sizes and position; hides the bar
  // when the content fits the page.
  void UpdateThumb();
  // Moves by a distance in thumb pixels (drag, paging).
  void ScrollByThumb(int d);
  // Moves by a distance in content pixels (wheel).
  void ScrollByContent(int d);

  // The control the bar serves; its id goes into the capture notification.
  void SetTarget(CSWControl* target) { target_ = target; }
  void SetTrackRect(const RECT& rc) { track_ = rc; }
  void SetPageSize(int v) { page_ = v; }
  void SetContentSize(int v) { content_ = v; }
  void SetWheelStep(int v) { wheelStep_ = v; }
  // Stores the position and lays the thumb out again (clamped while visible).
  void SetPosition(int v);
  int GetPosition() const { return position_; }
  int GetMaximum() const { return maximum_; }
  int GetWheelStep() const { return wheelStep_; }
  RECT GetThumbRect() const { return thumb_; }
  bool IsDragging() const { return dragging_; }
  CSWSkin* GetBackgroundSkin() const { return bgSkin_; }
  CSWSkin* GetThumbSkin() const { return thumbSkin_; }
  // The track skin's cell width, or 5: how wide a list makes its bar.
  int TrackCellWidth() const;

 private:
  void Clamp();
  void NotifyParentRepaint();

  CSWControl* target_ = nullptr;
  bool dragging_ = false;
  POINT last_ = {0, 0};
  RECT track_ = {0, 0, 0, 0};
  RECT thumb_ = {0, 0, 0, 0};
  int page_ = 0;
  int content_ = 0;
  int position_ = 0;
  int wheelStep_ = -1;
  int maximum_ = 0;
  float ratio_ = 0.0f;
  CSWSkin* bgSkin_ = nullptr;
  CSWSkin* thumbSkin_ = nullptr;
};
