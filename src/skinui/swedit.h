#pragma once
// The edit controls. A layered window paints its controls into one bitmap
// and so cannot hold a system edit as a child: the control draws its frame
// in the layered window, and a real system edit lives in a borderless pop-up
// that the host window owns and that is kept over the frame on screen.
#include <windows.h>

#include <string>

#include "skinui/gdiowner.h"
#include "skinui/swcontrol.h"
#include "skinui/swwindow.h"

// A parent adds this to the notifications it hands back to the child that
// sent them.
constexpr UINT kReflectBase = 0x2000;

// A window of our superclass of a system window class: the object sees each
// message first, the system class's own procedure gets the rest.
class CSWSuperclassWindow {
 public:
  CSWSuperclassWindow() = default;
  virtual ~CSWSuperclassWindow() = default;
  CSWSuperclassWindow(const CSWSuperclassWindow&) = delete;
  CSWSuperclassWindow& operator=(const CSWSuperclassWindow&) = delete;

  // False (with a log line) when the class or the window cannot be made.
  bool Create(const wchar_t* systemClass, HINSTANCE systemModule, HWND parent, DWORD style, DWORD exStyle,
              const RECT& rc);
  void Destroy();
  HWND Hwnd() const { return hwnd_; }

 protected:
  // True when handled; `result` is then the answer.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  LRESULT CallSystem(UINT msg, WPARAM wParam, LPARAM lParam) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  WNDPROC system_ = nullptr;
};

// The single-line edit's system window.
class CSWRealEdit : public CSWSuperclassWindow {
 public:
  ~CSWRealEdit() override { Destroy(); }
  void Configure(bool readonly, COLORREF bgcolor, CSWStyle* style, CSWControl* owner);
  bool Open(HWND parent, const RECT& rc);
  bool IsHoverMarked() const { return hover_; }
  bool IsFocusMarked() const { return focused_; }

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Notify(int32_t code, bool withRect, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT AnswerColor(HDC dc);
  bool readonly_ = false;
  bool focused_ = false;
  bool hover_ = false;
  COLORREF bgcolor_ = 0x00FFFFFF;
  CSWStyle* style_ = nullptr;
  CSWControl* owner_ = nullptr;
  // The system edit paints with the brush after the colour request returns,
  // so one brush is kept and only replaced when the colour changes.
  CSWGdiObject brush_;
  COLORREF brushColor_ = 0;
};

// The rich edit's system window: everything is the system class's own.
class CSWRealRichEdit : public CSWSuperclassWindow {
 public:
  ~CSWRealRichEdit() override { Destroy(); }
  void Configure(bool readonly) { readonly_ = readonly; }
  bool Open(HWND parent, const RECT& rc);

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool readonly_ = false;
};

// The pop-up holding a real edit: creates it with the style's font and hands
// the child's notifications back to it.
class CSWEditContainerBase : public CSWWindowBase {
 public:
  void Configure(CSWStyle* style, bool readonly) {
    style_ = style;
    readonly_ = readonly;
  }
  // Owned by `owner`, at a screen rectangle; hidden until shown.
  bool Open(HWND owner, const RECT& screenRect);
  void Close();
  virtual HWND RealHwnd() const = 0;
  // Height of one line in the real edit's font; 0 while it does not exist.
  int LineHeight() const;

 protected:
  virtual DWORD PopupStyle() const = 0;
  virtual DWORD PopupExStyle() const = 0;
  virtual bool CreateReal(const RECT& rc) = 0;
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  CSWStyle* style_ = nullptr;
  bool readonly_ = false;

 private:
  void ApplyFont();
  CSWGdiObject font_;
};

class CSWEditContainer : public CSWEditContainerBase {
 public:
  ~CSWEditContainer() override { Destroy(); }
  HWND RealHwnd() const override { return real_.Hwnd(); }
  CSWRealEdit& Real() { return real_; }
  const CSWRealEdit& Real() const { return real_; }

 protected:
  DWORD PopupStyle() const override { return WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; }
  DWORD PopupExStyle() const override { return WS_EX_CONTROLPARENT; }
  bool CreateReal(const RECT& rc) override { return real_.Open(Hwnd(), rc); }

 private:
  CSWRealEdit real_;
};

class CSWRichEditContainer : public CSWEditContainerBase {
 public:
  ~CSWRichEditContainer() override { Destroy(); }
  HWND RealHwnd() const override { return real_.Hwnd(); }
  CSWRealRichEdit& Real() { return real_; }

 protected:
  DWORD PopupStyle() const override { return WS_POPUP; }
  DWORD PopupExStyle() const override { return WS_EX_TOOLWINDOW; }
  bool CreateReal(const RECT& rc) override {
    real_.Configure(readonly_);
    return real_.Open(Hwnd(), rc);
  }

 private:
  CSWRealRichEdit real_;
};

// What the two edit controls share: caption, geometry and visibility go to
// the real window once it exists.
class CSWEditBase : public CSWControl {
 public:
  bool WantsHandCursor() const override { return false; }
  bool HasWindow() const override { return true; }
  void SetCaption(const std::wstring& text) override;
  // The real window's text; empty while it does not exist.
  std::wstring GetCaption() const override;
  void SetRect(int left, int top, int right, int bottom) override;
  void SetVisible(bool value) override;
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Read at WM_CREATE only; an existing real window keeps what it had.
  bool SetAttribute(std::string name, std::string value) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;

  bool IsReadOnly() const { return readonly_; }
  COLORREF GetBgColor() const { return bgcolor_; }
  HWND PopupHwnd() const { return Container().Hwnd(); }
  HWND RealHwnd() const { return Container().RealHwnd(); }

 protected:
  virtual CSWEditContainerBase& Container() = 0;
  virtual const CSWEditContainerBase& Container() const = 0;
  // The real window's margins inside the control, in 96-DPI pixels.
  virtual RECT Inset() const = 0;
  // A single line is drawn at the top of its window: such a window is made
  // one line high and centred in the room the margins leave.
  virtual bool CentresLine() const { return false; }
  // Copies the control's settings into the embedded window objects.
  virtual void Configure() = 0;
  virtual void OnRealCreated() {}

  bool readonly_ = false;
  COLORREF bgcolor_ = 0x00FFFFFF;

 private:
  RECT ScreenRect() const;
  void PlaceWindows();
  void ShowPopup(bool show);
};

class CSWEdit : public CSWEditBase {
 public:
  ~CSWEdit() override { container_.Close(); }
  bool MatchTag(const std::string& name) const override { return name == "edit"; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;
  bool IsHoverMarked() const { return container_.Real().IsHoverMarked(); }

 protected:
  CSWEditContainerBase& Container() override { return container_; }
  const CSWEditContainerBase& Container() const override { return container_; }
  RECT Inset() const override { return RECT{5, 1, 5, 1}; }
  bool CentresLine() const override { return true; }
  void Configure() override;

 private:
  CSWEditContainer container_;
};

class CSWRichEdit : public CSWEditBase {
 public:
  ~CSWRichEdit() override { container_.Close(); }
  bool MatchTag(const std::string& name) const override { return name == "richedit"; }
  void OnDraw(ISWSurface& surface, HRGN clip, bool debug) override;

 protected:
  CSWEditContainerBase& Container() override { return container_; }
  const CSWEditContainerBase& Container() const override { return container_; }
  RECT Inset() const override { return RECT{5, 4, 5, 4}; }
  void Configure() override { container_.Configure(style, readonly_); }
  void OnRealCreated() override;

 private:
  CSWRichEditContainer container_;
};

// Loads the rich edit's system library once; false (logged) when missing.
bool LoadRichEditLibrary();
