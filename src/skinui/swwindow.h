#pragma once
// A minimal typed window: a registered class whose procedure hands each
// message to the C++ object that created the window.
#include <windows.h>

class CSWWindowBase {
 public:
  CSWWindowBase() = default;
  // Safe in every state: a window still alive is first detached from the
  // object (its last messages go to the default procedure, never to a
  // half-destroyed derived class), then destroyed. A derived class that
  // wants its own WM_DESTROY handling calls Destroy() in its destructor.
  virtual ~CSWWindowBase();
  CSWWindowBase(const CSWWindowBase&) = delete;
  CSWWindowBase& operator=(const CSWWindowBase&) = delete;

  // False (with a log line) when the window cannot be made. `className`
  // must have been registered with RegisterClassOnce; null is the plain class.
  bool Create(HWND parent, DWORD style, DWORD exStyle, const RECT& rc, const wchar_t* title = L"",
              const wchar_t* className = nullptr);
  // Destroys the window while the object is whole: every message reaches it.
  void Destroy();
  HWND Hwnd() const { return hwnd_; }

 protected:
  // True when handled; `result` is then the answer.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  // Messages stop reaching this object; the window stays until destroyed.
  void Detach();
  // Registers a class served by this procedure; true when it exists.
  static bool RegisterClassOnce(const wchar_t* className, UINT style, HBRUSH background);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};
