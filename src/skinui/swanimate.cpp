/*
 * Plays a window's open, close and fade animations. The constructor copies the target's image into
 * a 32-bit DIB in srcDC_, and frameDC_ holds a second DIB of the same size for scaled frames.
 * PlayFrames creates a topmost layered popup over the target's screen rectangle and pushes frames
 * through UpdateLayeredWindow. It paces the frames 20 ms apart from start_, skipping frames that
 * are already late, then hides and destroys the popup. A test's SWAnimWait, kept in one
 * process-wide slot, replaces the pacing and turns off skipping.
 */
#include "skinui/swanimate.h"

#include <cstring>
#include <utility>

#include "common/log.h"
#include "common/phaselog.h"

namespace {

SWAnimWait& CurrentWait() {
  static SWAnimWait wait;
  return wait;
}

const DWORD kFrameMs = 20;

}  // namespace

// The returned previous wait lets a test restore whatever was installed before it.
SWAnimWait SetAnimationWait(SWAnimWait wait) { return std::exchange(CurrentWait(), std::move(wait)); }

CSAnimateWnd::CSAnimateWnd(HWND target, HDC image, int width, int height)
    : target_(target), width_(width), height_(height) {
  // With no target, screen_ stays an empty rectangle at the origin.
  if (target_) GetWindowRect(target_, &screen_);
  CSWScreenDC screen;
  srcDC_.reset(CreateCompatibleDC(screen.get()));
  frameDC_.reset(CreateCompatibleDC(screen.get()));
  srcBmp_.reset(SWCreateDib32(srcDC_.get(), width_, height_, nullptr));
  frameBmp_.reset(SWCreateDib32(frameDC_.get(), width_, height_, &frameBits_));
  // srcOld_ and frameOld_ are non-null only when the selection succeeded; PlayFrames treats a null
  // one as failure.
  if (srcDC_ && srcBmp_) srcOld_ = SelectObject(srcDC_.get(), srcBmp_.get());
  if (frameDC_ && frameBmp_) frameOld_ = SelectObject(frameDC_.get(), frameBmp_.get());
  if (srcOld_ && image) BitBlt(srcDC_.get(), 0, 0, width_, height_, image, 0, 0, SRCCOPY);
}

CSAnimateWnd::~CSAnimateWnd() {
  Destroy();
  // The destructor body runs before the member destructors, so the bitmaps are deselected before
  // their DCs and bitmaps are freed.
  if (srcOld_) SelectObject(srcDC_.get(), srcOld_);
  if (frameOld_) SelectObject(frameDC_.get(), frameOld_);
  if (event_) CloseHandle(event_);
}

bool CSAnimateWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg != WM_CREATE) return false;
  // Never signalled: waiting on it is the frame timer.
  event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // WS_EX_TRANSPARENT lets mouse input pass through the animation to the windows beneath it.
  SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  result = 0;
  return true;
}

RECT CSAnimateWnd::Centered(int w, int h) const {
  // Example: screen_ spans x 100..500, so cx=300, and a 150-wide frame gets left 225 and right
  // 375.
  const int cx = (screen_.left + screen_.right) / 2, cy = (screen_.top + screen_.bottom) / 2;
  return RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
}

void CSAnimateWnd::Push(HDC dc, const RECT& rc, BYTE alpha) {
  POINT dst = {rc.left, rc.top}, src = {0, 0};
  SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  CSWScreenDC screen;
  UpdateLayeredWindow(Hwnd(), screen.get(), &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
}

bool CSAnimateWnd::Late(int index) const {
  if (CurrentWait()) return false;
  // Frame i is due (i+1)*20 ms after start_: frame 2 at 60 ms.
  return GetTickCount64() >= start_ + static_cast<ULONGLONG>(index + 1) * kFrameMs;
}

void CSAnimateWnd::Wait(int index, const RECT& rc, BYTE alpha, bool pushed) {
  if (const SWAnimWait& wait = CurrentWait()) {
    wait(SWAnimFrame{rc, alpha, pushed});
    return;
  }
  // Frames keep to their times: drawing them does not stretch the animation.
  const ULONGLONG due = start_ + static_cast<ULONGLONG>(index + 1) * kFrameMs;
  const ULONGLONG now = GetTickCount64();
  // A frame already past its due time does not wait at all.
  const DWORD left = due > now ? static_cast<DWORD>(due - now) : 0;
  // A wait the window system sees: it sends out what this thread changed
  // meanwhile, while no message is handled here.
  MsgWaitForMultipleObjects(event_ ? 1 : 0, event_ ? &event_ : nullptr, FALSE, left, 0);
}

void CSAnimateWnd::HideTarget() {
  if (!target_) return;
  ShowWindow(target_, SW_HIDE);
  // The window system may keep a hidden window on the screen until this
  // thread next looks at its queue: it leaves now, not after the animation.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void CSAnimateWnd::Play(int mode, const std::function<void()>& firstShown) {
  bool shown = false;
  // The shown flag turns the per-frame callback into a single call.
  PlayFrames(mode, [&] {
    if (shown) return;
    shown = true;
    UtilFunc::MarkPhase("open_first_frame");
    if (firstShown) firstShown();
  });
  // Whichever way the animation ended, the caller's step has run.
  if (!shown && firstShown) firstShown();
}

void CSAnimateWnd::PlayFrames(int mode, const std::function<void()>& onShown) {
  // When the bitmaps are missing, the target is simply shown or hidden, with no animation.
  if (!srcOld_ || !frameOld_ || width_ <= 0 || height_ <= 0) {
    TLOG_ERROR << "动画位图创建失败,mode:" << mode;
    if (target_) ShowWindow(target_, mode == Open ? SW_SHOW : SW_HIDE);
    return;
  }
  // Closing: the window leaves the screen first, before anything else is
  // asked of the window system.
  if (mode != Open) HideTarget();
  if (!Create(nullptr, WS_POPUP, WS_EX_TOOLWINDOW, screen_)) {
    if (target_) ShowWindow(target_, mode == Open ? SW_SHOW : SW_HIDE);
    return;
  }
  // The popup is shown without activation, so focus stays where it was.
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  start_ = GetTickCount64();
  const int w = width_, h = height_;
  const double ratio = static_cast<double>(h) / w;
  if (mode == Open) {
    SetStretchBltMode(frameDC_.get(), COLORONCOLOR);
    // Widths grow by 50 px per frame until one reaches the image width, which then shows the full
    // image at screen_. Example: w=320 gives frames at 50..300 (i=0..5), then s=350 shows the full
    // image.
    for (int s = 50, i = 0; s <= 1000; s += 50, ++i) {
      if (s >= w) {
        Push(srcDC_.get(), screen_, 255);
        onShown();
        break;
      }
      // A slow machine shows fewer frames, not a longer animation.
      if (Late(i)) continue;
      // The height follows the image's aspect ratio, truncated toward zero.
      const int sh = static_cast<int>(s * ratio);
      // Zeroing the whole DIB, alpha included, makes every pixel outside the stretched copy fully
      // transparent.
      std::memset(frameBits_, 0, static_cast<size_t>(w) * h * 4);
      StretchBlt(frameDC_.get(), 0, 0, s, sh, srcDC_.get(), 0, 0, w, h, SRCCOPY);
      const RECT rc = Centered(s, sh);
      Push(frameDC_.get(), rc, 255);
      onShown();
      Wait(i, rc, 255, true);
    }
    if (target_) {
      // The target appears only after the last animation frame.
      SetWindowPos(target_, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      ShowWindow(target_, SW_SHOW);
    }
  } else {
    SetStretchBltMode(frameDC_.get(), COLORONCOLOR);
    // Twenty frames with alpha falling from 245 to 55 in steps of 10.
    for (int i = 0; i < 20; ++i) {
      // The last frame is never skipped, so the final state is always reached.
      if (i < 19 && Late(i)) continue;
      const BYTE alpha = static_cast<BYTE>(245 - 10 * i);
      if (mode == Fade) {
        Push(srcDC_.get(), screen_, alpha);
        Wait(i, screen_, alpha, true);
        continue;
      }
      // The width shrinks 50 px per frame: with w=320, i=6 gives 20, and i=7 gives -30, a frame
      // with no area that is waited for but not pushed.
      const int fw = w - 50 * i, fh = static_cast<int>(fw * ratio);
      const RECT rc = Centered(fw, fh);
      const bool area = fw > 0 && fh > 0;
      if (area) {
        std::memset(frameBits_, 0, static_cast<size_t>(w) * h * 4);
        StretchBlt(frameDC_.get(), 0, 0, fw, fh, srcDC_.get(), 0, 0, w, h, SRCCOPY);
        Push(frameDC_.get(), rc, alpha);
      }
      Wait(i, rc, alpha, area);
    }
  }
  // The popup is hidden and destroyed in both modes; the target is already hidden or shown.
  ShowWindow(Hwnd(), SW_HIDE);
  Destroy();
}
