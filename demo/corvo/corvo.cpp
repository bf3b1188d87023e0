// The demo application: a window that shows the product and its version.
#include <windows.h>

#include <string>

namespace {

std::wstring g_title = L"Tarrow";
std::wstring g_version;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH bg = CreateSolidBrush(RGB(0x2F, 0x6F, 0xD6));
      FillRect(dc, &rc, bg);
      DeleteObject(bg);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      HFONT big = CreateFontW(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Tahoma");
      HFONT small =
          CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Tahoma");
      RECT top = rc, bottom = rc;
      top.bottom = rc.bottom / 2 + 10;
      bottom.top = rc.bottom / 2 + 16;
      HGDIOBJ old = SelectObject(dc, big);
      DrawTextW(dc, g_title.c_str(), -1, &top, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
      SelectObject(dc, small);
      std::wstring line = L"Version " + (g_version.empty() ? std::wstring(L"unknown") : g_version);
      DrawTextW(dc, line.c_str(), -1, &bottom, DT_CENTER | DT_TOP | DT_SINGLELINE);
      SelectObject(dc, old);
      DeleteObject(big);
      DeleteObject(small);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  wchar_t version[64] = {};
  GetPrivateProfileStringW(L"Common", L"Version", L"", version, 64, (ProgramFolder() + L"Corvo.ini").c_str());
  g_version = version;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
  wc.lpszClassName = L"CorvoMainWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(wc.lpszClassName, g_title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480,
                            300, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
