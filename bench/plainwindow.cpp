// The reference of bench/launch.sh: a plain layered window of the installer's
// size (600x400 at 100 per cent, scaled by the screen's LogPixels as the
// installer scales), one opaque image pushed and the window shown, as a
// program that does nothing else would. It stays until it is ended.
//   plainwindow [width height]   (sizes at 100 per cent)
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int w = 600, h = 400;
  if (argc >= 3) {
    w = std::max(1, _wtoi(argv[1]));
    h = std::max(1, _wtoi(argv[2]));
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  w = MulDiv(w, dpi, 96);
  h = MulDiv(h, dpi, 96);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TarrowPlainWindow";
  RegisterClassW(&wc);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, wc.lpszClassName, L"plain", WS_POPUP, x, y, w, h, nullptr, nullptr,
                              wc.hInstance, nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(bi.bmiHeader), w, h, 1, 32};
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  std::fill_n(static_cast<DWORD*>(bits), static_cast<size_t>(w) * h, 0xFF336699u);
  SIZE size = {w, h};
  POINT src = {0, 0}, dst = {x, y};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd, screen, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA);
  ShowWindow(hwnd, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return 0;
}
