#pragma once
// A minimal typed window: one registered class whose procedure hands each
// message to the C++ object that created the window.
#include <windows.h>

class CSWWindowBase {
 public:
  CSWWindowBase() = default;
  virtual ~CSWWindowBase();
  CSWWindowBase(const CSWWindowBase&) = delete;
  CSWWindowBase& operator=(const CSWWindowBase&) = delete;

  // False (with a log line) when the window cannot be made.
  bool Create(HWND parent, DWORD style, DWORD exStyle, const RECT& rc, const wchar_t* title = L"");
  void Destroy();
  HWND Hwnd() const { return hwnd_; }

 protected:
  // True when handled; `result` is then the answer.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};
