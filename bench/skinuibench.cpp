// UI benchmarks, run on demand (bench/ui.sh sets up Xvfb and a Wine prefix
// and runs every mode at 100 and 200 per cent):
//   skinuibench [repaint] [dpi=N]  repaint cost of a 600x400 layout and of a bar-sized
//                                  dirty rectangle (N: DPI override, default 100 and 200)
//   skinuibench page [dpi=N] [secs=5]  the progress page as it runs (animation and a bar
//                                  advancing every 50 ms): CPU of the UI thread per second,
//                                  pushes and animation frames shown per second and dirty
//                                  area, against a plain layered window pushing its whole
//                                  image every 50 ms
//   skinuibench startup [dpi=N] [runs=N]  process start to the installer window's first
//                                  pushed image (its options page), against a plain window's
//                                  first paint (modes "first" and "empty", started
//                                  alternately); then the progress page's first image after
//                                  the click, right after the first image and half a second
//                                  later (mode "click")
//   skinuibench phases [dpi=N]     where the time to the first image goes
// dpi=N uses the DPI override; without it the prefix's LogPixels counts.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stringtable.h"
#include "skinui/gdiplusstart.h"
#include "skinui/swcontainer.h"
#include "skinui/swwindowimpl.h"

#include "skinui/composecache.h"
#include "skinui/dpiscale.h"
#include "skinui/gdiplusinc.h"
#include "skinui/resdoc.h"
#include "skinui/swlayout.h"
#include "skinui/swskin.h"
#include "skinui/swview.h"

namespace {

const char kSkins[] =
    "<skins>"
    "<skin id='b_frame' imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'/>"
    "<skin id='b_bar' imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'/>"
    "<skin id='b_btn' imgsrc='103' rendertype='9cell' 9CellParams='3,3,3,3,3,3,3,3'/>"
    "<skin id='b_logo' imgsrc='102'/>"
    "</skins>";

const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400' skinbg='b_frame'>"
    "<div pos='20,20,160,160' skinbg='b_logo'/>"
    "<div pos='200,40,380,30' bgColor='0xFF336699'/>"
    "<div pos='50,300,500,10' skinbg='b_bar'><div pos='0,0,250,10' skinbg='b_bar'/></div>"
    "<div pos='200,340,120,36' skinbg='b_btn'/><div pos='340,340,120,36' skinbg='b_btn'/>"
    "<div pos='470,340,110,36' skinbg='b_btn'/>"
    "</view></window>";

double Ms(const LARGE_INTEGER& t0, const LARGE_INTEGER& t1) {
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  return (t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart;
}

// Painting into a GDI+ bitmap cleared with GDI+ (Wine's GDI+ clear alone is
// a large part of this).
double MeasureBitmap(CSWView& view, int w, int h, const RECT* dirty, int frames = 50) {
  Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < frames; ++i) {
    Gdiplus::Graphics g(&bitmap);
    HRGN clip = nullptr;
    if (dirty) {
      clip = CreateRectRgnIndirect(dirty);
      g.SetClip(Gdiplus::Rect(dirty->left, dirty->top, dirty->right - dirty->left, dirty->bottom - dirty->top));
      g.Clear(Gdiplus::Color(0));
    } else {
      g.Clear(Gdiplus::Color(0));
    }
    CSWGdiplusSurface surface(&g);
    view.Paint(surface, clip, false);
    if (clip) DeleteObject(clip);
  }
  QueryPerformanceCounter(&t1);
  return Ms(t0, t1) / frames;
}

// As the window host repaints: a bottom-up 32-bit DIB in a memory DC, the
// dirty rows zeroed, the region selected, a graphics object on the DC;
// `direct` lets the surface blend prepared cells into the DIB's bits.
double MeasureHost(CSWView& view, int w, int h, const RECT* dirty, bool direct, int frames = 50) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < frames; ++i) {
    RECT r = dirty ? *dirty : RECT{0, 0, w, h};
    for (LONG y = r.top; y < r.bottom; ++y)
      memset(static_cast<char*>(bits) + (static_cast<size_t>(h - 1 - y) * w + r.left) * 4, 0, (r.right - r.left) * 4);
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(mem, clip);
    {
      Gdiplus::Graphics g(mem);
      CSWGdiplusSurface surface(&g, direct ? mem : nullptr);
      view.Paint(surface, clip, false);
    }
    DeleteObject(clip);
  }
  QueryPerformanceCounter(&t1);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return Ms(t0, t1) / frames;
}

int RepaintBench(int dpi) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  std::vector<int> percents = {100, 200};
  if (dpi) percents = {dpi};
  for (int percent : percents) {
    OverrideDpiPercent(percent);
    LoadSkinsXml(kSkins);
    CSWView view;
    if (!LoadLayoutXml(kLayout, view, nullptr)) {
      std::printf("layout failed\n");
      return 1;
    }
    int w = ScaleByDpi(600), h = ScaleByDpi(400);
    RECT bar = {ScaleByDpi(50), ScaleByDpi(300), ScaleByDpi(50) + ScaleByDpi(500), ScaleByDpi(300) + ScaleByDpi(10)};
    CSWComposeCache& cache = CSWComposeCache::Instance();
    for (bool cached : {false, true}) {
      cache.SetEnabled(cached);
      cache.Clear();
      // The first paint prepares every cell; later ones copy them.
      double first = MeasureHost(view, w, h, nullptr, true, 1);
      double gdipFull = MeasureHost(view, w, h, nullptr, false), gdipBar = MeasureHost(view, w, h, &bar, false);
      double hostFull = MeasureHost(view, w, h, nullptr, true), hostBar = MeasureHost(view, w, h, &bar, true);
      double bmpFull = MeasureBitmap(view, w, h, nullptr), bmpBar = MeasureBitmap(view, w, h, &bar);
      std::printf(
          "%d%% %s: host DIB full %dx%d %.2f ms, bar %ldx%ld %.2f ms, first paint %.2f ms | "
          "host DIB through GDI+ full %.2f ms, bar %.2f ms | GDI+ bitmap full %.2f ms, bar %.2f ms | "
          "%u cells %u KB\n",
          percent, cached ? "cached" : "uncached", w, h, hostFull, bar.right - bar.left, bar.bottom - bar.top, hostBar,
          first, gdipFull, gdipBar, bmpFull, bmpBar, static_cast<unsigned>(cache.Count()),
          static_cast<unsigned>(cache.Bytes() / 1024));
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}

uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// CPU time (user + kernel) in ms: of this thread, or of the whole process.
double CpuMs(bool process) {
  FILETIME created, exited, kernel, user;
  BOOL ok = process ? GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)
                    : GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return ok ? (Ticks(kernel) + Ticks(user)) / 10000.0 : 0;
}

// Wall time since the process was created, in ms.
double SinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  return (static_cast<int64_t>(Ticks(now)) - static_cast<int64_t>(Ticks(created))) / 10000.0;
}

double NowMs() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return t.QuadPart * 1000.0 / f.QuadPart;
}

// What one run of a window's loop cost and pushed.
struct SLoad {
  double wallMs = 0, threadMs = 0, processMs = 0;
  int pushes = 0, fullPushes = 0, smallPushes = 0, framesShown = 0;
  double dirtyPixels = 0, smallPushMs = 0, largePushMs = 0;
  void Print(const char* name, int w, int h) const {
    const double s = wallMs / 1000.0;
    std::printf(
        "%s: UI thread %.2f%% of a core (process %.2f%%), %.1f pushes/s (%d of the whole window), "
        "average dirty area %.0f px = %.1f%% of %dx%d\n",
        name, threadMs / wallMs * 100, processMs / wallMs * 100, pushes / s, fullPushes,
        pushes ? dirtyPixels / pushes : 0, pushes ? dirtyPixels / pushes / (double(w) * h) * 100 : 0, w, h);
    if (framesShown) std::printf("  animation frames shown: %.1f/s\n", framesShown / s);
    if (smallPushes || smallPushMs > 0 || largePushMs > 0)
      std::printf(
          "  UI thread CPU per push: %.2f ms for the %d small ones (under a tenth of the window), "
          "%.2f ms for the %d others\n",
          smallPushes ? smallPushMs / smallPushes : 0, smallPushes,
          pushes > smallPushes ? largePushMs / (pushes - smallPushes) : 0, pushes - smallPushes);
  }
};

const UINT_PTR kTickTimer = 1, kEndTimer = 2, kClickTimer = 3;
const int32_t kBarId = 1202, kGifId = 1201;
// The installer's main window and its pages.
const int kMainLayout = 500, kOptionsPage = 1100, kProgressPage = 1200;

// The progress page: its own animation, a bar advancing every 50 ms; every
// push is counted with its dirty area. `firstOnly` closes it after the
// first image and keeps the time from process start to it. With the main
// layout and `clickAfterMs` >= 0, the options page is shown first and that
// long after its first image the progress page replaces it, as the install
// button does; the time from there to its pushed image is kept.
class CProgressPage : public CSWindowImlp<CProgressPage> {
 public:
  CProgressPage(int seconds, bool firstOnly, int layout = 900, int clickAfterMs = -1)
      : CSWindowImlp(layout), seconds_(seconds), firstOnly_(firstOnly), clickAfterMs_(clickAfterMs) {}
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (msg == RepaintRequest) {
      if (wParam == kPostedRepaint) {
        View().PostedRepaintTaken();
        if (View().DirtyRects().empty()) return true;
      }
      OnRepaint();
      return true;
    }
    if (msg == WM_TIMER && wParam == kClickTimer) {
      KillTimer(hwnd, kClickTimer);
      const double t0 = NowMs();
      View().SetControlVisible(kOptionsPage, false);
      View().SetControlVisible(kProgressPage, true);
      UpdateLayer();
      clickMs_ = NowMs() - t0;
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return true;
    }
    if (msg == WM_INITDIALOG) {
      bar_ = FindControlById(View(), kBarId);
      if (CSWControlPtr gif = FindControlById(View(), kGifId)) gifSkin_ = gif->GetSkin();
      if (firstOnly_) return true;
      SetTimer(hwnd, kTickTimer, 50, nullptr);
      SetTimer(hwnd, kEndTimer, seconds_ * 1000, nullptr);
      load_ = SLoad();
      start_ = NowMs();
      thread0_ = CpuMs(false);
      process0_ = CpuMs(true);
      return true;
    }
    if (msg == WM_TIMER && wParam == kEndTimer) {
      load_.wallMs = NowMs() - start_;
      load_.threadMs = CpuMs(false) - thread0_;
      load_.processMs = CpuMs(true) - process0_;
      KillTimer(hwnd, kTickTimer);
      KillTimer(hwnd, kEndTimer);
      EndModal(1);
      return true;
    }
    if (msg == WM_TIMER && wParam == kTickTimer && bar_) {
      pos_ = (pos_ + 1) % 101;
      bar_->SetAttribute("progresspos", std::to_string(pos_));
      View().InvalidateControl(bar_);
      // As the programs step their bars: with the animation's next frame.
      View().PostRepaint(true);
      return true;
    }
    return false;
  }
  const SLoad& Load() const { return load_; }
  double FirstImageMs() const { return firstMs_; }
  double ClickMs() const { return clickMs_; }

 private:
  void OnRepaint() {
    const RECT full = {0, 0, Width(), Height()};
    const std::vector<RECT>& dirty = View().DirtyRects();
    // Overlaps counted twice: the cost the host pays clearing and painting.
    double area = dirty.empty() ? double(Width()) * Height() : 0;
    bool whole = dirty.empty();
    for (const RECT& d : dirty) {
      RECT r;
      if (IntersectRect(&r, &d, &full)) area += double(r.right - r.left) * (r.bottom - r.top);
      whole = whole || EqualRect(&r, &full);
    }
    if (whole) ++load_.fullPushes;
    load_.dirtyPixels += area;
    ++load_.pushes;
    const double cpu0 = CpuMs(false);
    UpdateLayer();
    const double cpu = CpuMs(false) - cpu0;
    if (gifSkin_ && gifSkin_->CurrentFrame != shownFrame_) {
      shownFrame_ = gifSkin_->CurrentFrame;
      ++load_.framesShown;
    }
    if (area < double(Width()) * Height() / 10) {
      ++load_.smallPushes;
      load_.smallPushMs += cpu;
    } else {
      load_.largePushMs += cpu;
    }
    if (firstMs_ < 0) {
      firstMs_ = SinceProcessStart();
      if (clickAfterMs_ >= 0)
        SetTimer(Hwnd(), kClickTimer, static_cast<UINT>(std::max(clickAfterMs_, 1)), nullptr);
      else if (firstOnly_)
        PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
    }
  }

  int seconds_;
  bool firstOnly_;
  int clickAfterMs_;
  CSWControlPtr bar_;
  CSWSkin* gifSkin_ = nullptr;
  uint32_t shownFrame_ = 0;
  int pos_ = 0;
  SLoad load_;
  double start_ = 0, thread0_ = 0, process0_ = 0, firstMs_ = -1, clickMs_ = -1;
};

// The reference: a plain layered window of the same size pushing its whole
// prepared image every 50 ms, as a naive animation would.
struct SPlainPusher {
  HDC mem = nullptr;
  int w = 0, h = 0, pushes = 0;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SPlainPusher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_TIMER && self) {
      if (wParam == kEndTimer) {
        PostQuitMessage(0);
        return 0;
      }
      HDC screen = GetDC(nullptr);
      SIZE size = {self->w, self->h};
      POINT src = {0, 0};
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      UpdateLayeredWindow(hwnd, screen, nullptr, &size, self->mem, &src, 0, &blend, ULW_ALPHA);
      ReleaseDC(nullptr, screen);
      ++self->pushes;
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
};

SLoad PlainPushLoad(int w, int h, int seconds) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SPlainPusher::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"UiBenchPlainPusher";
  RegisterClassW(&wc);
  SPlainPusher pusher;
  pusher.w = w;
  pusher.h = h;
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(bi.bmiHeader), w, h, 1, 32};
  void* bits = nullptr;
  pusher.mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(pusher.mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(pusher.mem, dib);
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(w) * h, 0xFF336699u);
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, wc.lpszClassName, L"", WS_POPUP, 100, 100, w, h, nullptr, nullptr,
                              wc.hInstance, nullptr);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pusher));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  SetTimer(hwnd, kTickTimer, 50, nullptr);
  SetTimer(hwnd, kEndTimer, seconds * 1000, nullptr);
  SLoad load;
  const double start = NowMs(), thread0 = CpuMs(false), process0 = CpuMs(true);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  load.wallMs = NowMs() - start;
  load.threadMs = CpuMs(false) - thread0;
  load.processMs = CpuMs(true) - process0;
  load.pushes = load.fullPushes = pusher.pushes;
  load.dirtyPixels = double(w) * h * pusher.pushes;
  DestroyWindow(hwnd);
  SelectObject(pusher.mem, old);
  DeleteObject(dib);
  DeleteDC(pusher.mem);
  return load;
}

// Loads the installer's documents as the installer does.
struct SInstallerUi {
  CSWGdiplusStart gdiplus;
  SInstallerUi() {
    LoadStringTable();
    LoadSkins();
    LoadStyles();
  }
};

int PageBench(int seconds) {
  OleInitialize(nullptr);
  {
    SInstallerUi ui;
    const int w = ScaleByDpi(600), h = ScaleByDpi(400);
    std::printf("page at %d%% (%dx%d), %d s\n", GetDpiScale().Percent, w, h, seconds);
    SLoad ref = PlainPushLoad(w, h, seconds);
    ref.Print("reference, plain window pushing its whole image every 50 ms", w, h);
    CProgressPage page(seconds, false);
    if (page.DoModal(nullptr) != 1) {
      std::printf("the page did not run\n");
      return 1;
    }
    const SLoad& l = page.Load();
    l.Print("progress page", w, h);
    // The animation's frames are prepared once each while they fit the budget.
    std::printf("  prepared cells: %u, %u KB (budget %u KB)\n",
                static_cast<unsigned>(CSWComposeCache::Instance().Count()),
                static_cast<unsigned>(CSWComposeCache::Instance().Bytes() / 1024),
                static_cast<unsigned>(CSWComposeCache::kBudgetBytes / 1024));
    std::printf("ratio page/reference: UI thread CPU %.2f, pushes %.2f\n",
                l.threadMs / l.wallMs / (ref.threadMs / ref.wallMs), (l.pushes / l.wallMs) / (ref.pushes / ref.wallMs));
  }
  OleUninitialize();
  return 0;
}

// Exit codes of the startup children: ms in hundredths; 0 = failed.
DWORD ExitCodeOf(double ms) { return ms > 0 ? static_cast<DWORD>(ms * 100) : 0; }

// The installer's window as it opens: its options page.
int FirstImage() {
  OleInitialize(nullptr);
  double ms = -1;
  {
    SInstallerUi ui;
    CProgressPage page(0, true, kMainLayout);
    page.DoModal(nullptr);
    ms = page.FirstImageMs();
  }
  OleUninitialize();
  return static_cast<int>(ExitCodeOf(ms));
}

// The progress page's first image after the click, `afterMs` after the
// window's first image.
int ClickImage(int afterMs) {
  OleInitialize(nullptr);
  double ms = -1;
  {
    SInstallerUi ui;
    CProgressPage page(0, true, kMainLayout, afterMs);
    page.DoModal(nullptr);
    ms = page.ClickMs();
  }
  OleUninitialize();
  return static_cast<int>(ExitCodeOf(ms));
}

// Where the time to the first image goes, ms since process start.
int Phases() {
  const double start = SinceProcessStart();
  OleInitialize(nullptr);
  {
    CSWGdiplusStart gdiplus;
    const double ole = SinceProcessStart();
    LoadStringTable();
    const double strings = SinceProcessStart();
    // The skins' documents; their images are decoded as the first image draws them.
    LoadSkins();
    const double skins = SinceProcessStart();
    LoadStyles();
    const double styles = SinceProcessStart();
    CProgressPage page(0, true, kMainLayout);
    page.DoModal(nullptr);
    std::printf(
        "phases at %d%%: main %.1f, OLE and GDI+ %.1f, strings %.1f, skins %.1f, styles %.1f, "
        "first image (options page) %.1f ms after process start\n",
        GetDpiScale().Percent, start, ole, strings, skins, styles, page.FirstImageMs());
  }
  OleUninitialize();
  return 0;
}

double g_firstPaint = -1;

LRESULT CALLBACK EmptyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    if (g_firstPaint < 0) g_firstPaint = SinceProcessStart();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int EmptyWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = EmptyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"UiBenchEmpty";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"empty", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 600,
                              400, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  DestroyWindow(hwnd);
  return static_cast<int>(ExitCodeOf(g_firstPaint));
}

// Starts this program in `mode`; its answer in ms (negative: failed).
double RunChild(const std::wstring& mode, const std::wstring& dpiArg) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" " + mode + L" " + dpiArg;
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code ? code / 100.0 : -1;
}

int StartupBench(int runs, const std::wstring& dpiArg) {
  std::vector<double> empty, first;
  for (int i = 0; i < runs; ++i) {
    double e = RunChild(L"empty", dpiArg), f = RunChild(L"first", dpiArg);
    if (e < 0 || f < 0) {
      std::printf("run %d: a child failed (empty %.1f, first %.1f)\n", i + 1, e, f);
      return 1;
    }
    empty.push_back(e);
    first.push_back(f);
  }
  std::sort(empty.begin(), empty.end());
  std::sort(first.begin(), first.end());
  const double eb = empty.front(), em = empty[empty.size() / 2], fb = first.front(), fm = first[first.size() / 2];
  std::printf(
      "startup at %d%%, %d runs each: plain window first paint best %.1f ms median %.1f ms | "
      "page first pushed image best %.1f ms median %.1f ms | beyond the plain window: best %.1f ms, "
      "median %.1f ms, ratio page/plain (median) %.2f\n",
      GetDpiScale().Percent, runs, eb, em, fb, fm, fb - eb, fm - em, fm / em);
  for (int after : {0, 500}) {
    std::vector<double> click;
    for (int i = 0; i < runs; ++i) {
      double c = RunChild(L"click", dpiArg + L" after=" + std::to_wstring(after));
      if (c < 0) {
        std::printf("click run %d: the child failed\n", i + 1);
        return 1;
      }
      click.push_back(c);
    }
    std::sort(click.begin(), click.end());
    std::printf(
        "progress page's first image after the click, %d ms after the first image: best %.1f ms median %.1f ms\n",
        after, click.front(), click[click.size() / 2]);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = L"repaint", dpiArg;
  int dpi = 0, seconds = 5, runs = 7, after = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a.rfind(L"dpi=", 0) == 0) {
      dpi = _wtoi(a.c_str() + 4);
      dpiArg = a;
    } else if (a.rfind(L"secs=", 0) == 0) {
      seconds = std::max(1, _wtoi(a.c_str() + 5));
    } else if (a.rfind(L"after=", 0) == 0) {
      after = std::max(0, _wtoi(a.c_str() + 6));
    } else if (a.rfind(L"runs=", 0) == 0) {
      runs = std::max(1, _wtoi(a.c_str() + 5));
    } else {
      mode = a;
    }
  }
  if (mode == L"repaint") return RepaintBench(dpi);
  if (dpi) OverrideDpiPercent(dpi);
  if (mode == L"page") return PageBench(seconds);
  if (mode == L"first") return FirstImage();
  if (mode == L"click") return ClickImage(after);
  if (mode == L"empty") return EmptyWindow();
  if (mode == L"startup") return StartupBench(runs, dpiArg);
  if (mode == L"phases") return Phases();
  std::printf("unknown mode\n");
  return 2;
}
