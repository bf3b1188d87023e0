#pragma once
// The skinned top-level window: a borderless layered window that owns one
// root view built from an XML layout resource, runs modally and pushes the
// view's painting to the screen with per-pixel alpha.
//
// Deriving a window (the contract):
//
//   class CMyDlg : public CSWindowImlp<CMyDlg> {
//    public:
//     CMyDlg() : CSWindowImlp(501) {}  // numeric id of the "XML" layout
//     // Sees every message first; true = handled, `result` is the answer,
//     // and the host's map does not run (except WM_CREATE/WM_DESTROY, whose
//     // host part always follows). Public, or befriend CSWindowImlp<CMyDlg>.
//     bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
//   };
//   CMyDlg dlg; INT_PTR r = dlg.DoModal(owner);
//
// - WM_INITDIALOG (wParam 0, lParam 0) arrives once the tree is live, the
//   first image is drawn and the window is centred, before it is shown:
//   set texts there (View().SetControlText...), or call SetShowOnInit(false)
//   and Animate(0) to open with the growing animation. The controls with
//   windows of their own (edits) and the tooltip are made once the window is
//   shown, before the loop runs; texts set earlier reach them (an edit's text
//   reads back once its window is made).
// - Controls report clicks as WM_COMMAND (LOWORD = id) to T's map.
// - EndModal(code) ends the loop with `code`; before the loop runs (inside
//   WM_INITDIALOG) it is ignored. WM_CLOSE not handled by T ends with 8.
// - The window is destroyed when DoModal returns; the object may be
//   destroyed in any state. T's own members that send messages to the
//   window while they go should be preceded by Detach() in ~T.
// - Animations wait through SetAnimationWait (swanimate.h) in tests.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "skinui/gdiowner.h"
#include "skinui/imagepreload.h"
#include "skinui/swview.h"
#include "skinui/swwindow.h"

class CSWHostWindow : public CSWWindowBase {
 public:
  ~CSWHostWindow() override;

  // Loads the layout, creates, initialises and shows the window and runs
  // its loop; the window is gone on return. 0 when the layout or the window
  // could not be made. A null owner means the active window.
  INT_PTR DoModal(HWND owner = nullptr);
  // Ends the running loop with `code`; nothing before the loop started.
  void EndModal(INT_PTR code);
  // 0 opens with a growing image, then shows the window; 1 hides it with a
  // shrinking fade, 2 hides it with a fade. Blocks for the animation.
  // `firstShown` (optional) runs once the first frame is on the screen.
  void Animate(int mode, const std::function<void()>& firstShown = nullptr);
  // Repaints the view's dirty rectangles (all when none) into the window
  // image and pushes it to the screen.
  void UpdateLayer();

  CSWView& View() { return m_view; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  bool DebugOutline() const { return m_bDebugOutline; }
  HWND ToolTip() const { return m_hToolTip; }
  // A pixel of the window image (premultiplied ARGB) at window coordinates;
  // 0 outside it or without one.
  uint32_t PixelAt(int x, int y) const;

 protected:
  explicit CSWHostWindow(int layoutId) : m_nLayoutId(layoutId) {}
  // Cleared by a window that shows itself (an opening animation).
  void SetShowOnInit(bool show) { m_bShowOnInit = show; }
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) final;
  // The derived map (true when handled) and its registered class.
  virtual bool DispatchToDerived(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  virtual const wchar_t* HostClassName() = 0;
  // Registers a host class (double-clicks, arrow cursor, window brush).
  static bool RegisterHostClass(const wchar_t* name);

 private:
  bool LoadLayout();
  bool HostMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The view's answer: true when it handled the message, with `result`.
  bool PassToView(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnCreate();
  void OnDestroy();
  void CreateToolTip();
  void UpdateTip();
  void Center();

  int m_nLayoutId;
  INT_PTR m_nModalResult = 0;
  bool m_bModal = false;
  bool m_bRunning = false;
  bool m_bShowOnInit = true;
  bool m_bDebugOutline = false;
  CSWMemDC m_hMemDC;
  CSWGdiObject m_hDib;
  HGDIOBJ m_hOldBitmap = nullptr;
  uint32_t* m_pBits = nullptr;
  CSWView m_view;
  // The images and the fonts of what the window shows first, prepared while
  // the window is made, and the images of pages not shown yet, once it is up.
  CSWImagePreloader m_pagePreloader;
  CSWImagePreloader m_fontPreloader;
  CSWImagePreloader m_preloader;
  HWND m_hToolTip = nullptr;
  CSWControlPtr m_tipControl;
  RECT m_rcWindow = {0, 0, 0, 0};
  int m_nWidth = 0;
  int m_nHeight = 0;
};

template <class T>
class CSWindowImlp : public CSWHostWindow {
 public:
  // T is gone already: nothing may reach its map any more.
  ~CSWindowImlp() override { Detach(); }
  // T's map when it has none of its own.
  bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }

 protected:
  explicit CSWindowImlp(int layoutId) : CSWHostWindow(layoutId) {}

 private:
  bool DispatchToDerived(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) final {
    return static_cast<T*>(this)->ProcessWindowMessage(Hwnd(), msg, wParam, lParam, result);
  }
  // One class per T, named after a per-T static's address.
  const wchar_t* HostClassName() final {
    static const char tag = 0;
    static const std::wstring name = L"TarrowSkinHost" + std::to_wstring(reinterpret_cast<uintptr_t>(&tag));
    static const bool registered = RegisterHostClass(name.c_str());
    return registered ? name.c_str() : nullptr;
  }
};
