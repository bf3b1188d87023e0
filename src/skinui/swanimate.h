#pragma once
// The opening and closing animations of a skinned window: a topmost layered
// window that plays scaled and faded copies of the window image while the
// window itself is hidden. Blocks the calling thread for its length.
#include <windows.h>

#include <functional>

#include "skinui/gdiowner.h"
#include "skinui/swwindow.h"

// One pushed frame: where it went on the screen and its constant alpha.
struct SWAnimFrame {
  RECT rc;
  BYTE alpha;
  bool pushed;  // false: the frame had no area and left the picture as it was
};

// Called after each frame in place of the 20 ms wait; empty restores the
// real wait. Returns the previous one. Tests count and inspect frames here.
typedef std::function<void(const SWAnimFrame&)> SWAnimWait;
SWAnimWait SetAnimationWait(SWAnimWait wait);

class CSAnimateWnd : public CSWWindowBase {
 public:
  enum Mode { Open = 0, Close = 1, Fade = 2 };

  // `image` is the DC holding the target's width x height window image.
  CSAnimateWnd(HWND target, HDC image, int width, int height);
  ~CSAnimateWnd() override;
  // Plays the mode; the target ends shown (Open) or hidden (Close, Fade).
  // `firstShown` (optional) runs once, as soon as the first frame is on the
  // screen, or at the end when none could be shown.
  void Play(int mode, const std::function<void()>& firstShown = nullptr);

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // Play's frames; `onShown` after each frame that reached the screen.
  void PlayFrames(int mode, const std::function<void()>& onShown);
  // Pushes `dc` at `rc` (size = rc's); rc without area pushes nothing.
  void Push(HDC dc, const RECT& rc, BYTE alpha);
  // Waits until frame `index` (from 0) has had its time; a test's wait
  // instead when one is set.
  void Wait(int index, const RECT& rc, BYTE alpha, bool pushed);
  // Frame `index` is past its time already (never with a test's wait).
  bool Late(int index) const;
  // Hides the target and lets it leave the screen at once.
  void HideTarget();
  RECT Centered(int w, int h) const;

  HWND target_;
  int width_, height_;
  RECT screen_ = {};
  CSWMemDC srcDC_, frameDC_;
  CSWGdiObject srcBmp_, frameBmp_;
  HGDIOBJ srcOld_ = nullptr, frameOld_ = nullptr;
  void* frameBits_ = nullptr;
  HANDLE event_ = nullptr;
  // When the first frame was shown.
  ULONGLONG start_ = 0;
};
