/*
 * Binds Win32 windows to C++ objects: the object pointer travels as CreateWindowExW's creation
 * parameter, is stored in the window's user data on WM_NCCREATE, and WindowProc forwards messages
 * to HandleMessage until WM_NCDESTROY or Detach clears it. Registering a class that already exists
 * counts as success, and the plain class is registered once per process on the first Create.
 */
#include "skinui/swwindow.h"

#include "common/log.h"

namespace {

const wchar_t kClassName[] = L"TarrowSkinWindow";

}  // namespace

bool CSWWindowBase::RegisterClassOnce(const wchar_t* className, UINT style, HBRUSH background) {
  WNDCLASSEXW wc = {sizeof(wc)};
  // The structure is reset afterwards because the lookup may have filled it.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.style = style;
  wc.lpfnWndProc = &CSWWindowBase::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  if (RegisterClassExW(&wc)) return true;
  const DWORD err = GetLastError();
  // A class registered in between also counts as success.
  if (err == ERROR_CLASS_ALREADY_EXISTS) return true;
  TLOG_ERROR << "RegisterClassEx失败,last error:" << err;
  return false;
}

CSWWindowBase::~CSWWindowBase() {
  // Detaching first sends the window's destruction messages to DefWindowProcW instead of this
  // object.
  Detach();
  HWND hwnd = hwnd_;
  hwnd_ = nullptr;
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

bool CSWWindowBase::Create(HWND parent, DWORD style, DWORD exStyle, const RECT& rc, const wchar_t* title,
                           const wchar_t* className) {
  // Registered once per process; a failure is remembered and not retried.
  static const bool plain = RegisterClassOnce(kClassName, 0, nullptr);
  if (!className) {
    if (!plain) return false;
    className = kClassName;
  }
  hwnd_ = CreateWindowExW(exStyle, className, title, style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                          parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "CreateWindowEx失败,last error:" << err;
  }
  return hwnd_ != nullptr;
}

void CSWWindowBase::Destroy() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void CSWWindowBase::Detach() {
  // Clears only while the user data still points at this object.
  if (hwnd_ && IsWindow(hwnd_) && GetWindowLongPtrW(hwnd_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

LRESULT CALLBACK CSWWindowBase::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CSWWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE find no pointer and go straight to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    self = static_cast<CSWWindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  if (self) {
    LRESULT result = 0;
    bool handled = self->HandleMessage(msg, wParam, lParam, result);
    if (msg == WM_NCDESTROY) {
      // Cleared after HandleMessage, so the object still sees WM_NCDESTROY but nothing afterwards.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
    }
    if (handled) return result;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
