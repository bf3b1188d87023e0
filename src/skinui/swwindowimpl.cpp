#include "skinui/swwindowimpl.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <cstring>

#include "common/log.h"
#include "common/phaselog.h"
#include "skinui/dpiscale.h"
#include "skinui/swaccessible.h"
#include "skinui/swanimate.h"
#include "skinui/swlayout.h"
#include "skinui/swsurface.h"

namespace {

const UINT kMouseFirst = 0x200, kMouseLast = 0x20E;

// The one tool of a host's tooltip: the whole window, named by its handle.
TOOLINFOW ToolOf(HWND hwnd) {
  TOOLINFOW ti = {};
  // The common-controls 5 size, which every version accepts.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  ti.lpszText = const_cast<wchar_t*>(L"");
  return ti;
}

// Loaded with the first window, not imported: a silent install never shows
// one and need not pay the library's start-up (theming, the display driver).
bool InitToolTipClass() {
  static const bool ok = [] {
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = comctl ? reinterpret_cast<InitFn>(GetProcAddress(comctl, "InitCommonControlsEx")) : nullptr;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    return init && init(&icc) != FALSE;
  }();
  return ok;
}

RECT WorkAreaOf(HWND hwnd) {
  MONITORINFO mi = {sizeof(mi)};
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  RECT rc = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
  return rc;
}

}  // namespace

bool CSWHostWindow::RegisterHostClass(const wchar_t* name) {
  return RegisterClassOnce(name, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
}

CSWHostWindow::~CSWHostWindow() {
  // A window still alive here belongs to an object already half gone: its
  // last messages must not reach it, but the host's own part is freed.
  if (Hwnd() && IsWindow(Hwnd())) {
    Detach();
    OnDestroy();
  }
  m_tipControl.reset();
}

uint32_t CSWHostWindow::PixelAt(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  GdiFlush();
  return m_pBits[static_cast<size_t>(m_nHeight - 1 - y) * m_nWidth + x];
}

bool CSWHostWindow::LoadLayout() {
  auto onWindow = [this](const boost::property_tree::ptree& attrs) {
    for (const auto& a : attrs) {
      if (a.first == "width") m_nWidth = ScaleByDpi(StrToIntA(a.second.data().c_str()));
      if (a.first == "height") m_nHeight = ScaleByDpi(StrToIntA(a.second.data().c_str()));
    }
    m_rcWindow = RECT{0, 0, m_nWidth, m_nHeight};
  };
  if (LoadLayoutResource(static_cast<uint32_t>(m_nLayoutId), m_view, onWindow)) return true;
  TLOG_ERROR << "窗口布局加载失败,资源id:" << m_nLayoutId;
  return false;
}

INT_PTR CSWHostWindow::DoModal(HWND owner) {
  if (m_bModal || Hwnd()) {
    TLOG_ERROR << "窗口已运行过DoModal,资源id:" << m_nLayoutId;
    return 0;
  }
  if (!owner) owner = GetActiveWindow();
  bool reenable = false;
  if (owner && owner != GetDesktopWindow() && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    reenable = true;
  }
  auto giveBack = [&] {
    if (reenable) EnableWindow(owner, TRUE);
    reenable = false;
  };
  m_bShowOnInit = true;
  const wchar_t* className = HostClassName();
  if (!className || !LoadLayout()) {
    giveBack();
    return 0;
  }
  UtilFunc::MarkPhase("layout");
  // What the first image draws is decoded beside the window's creation, its
  // fonts on a worker of their own: making the first one takes as long as
  // decoding the first images.
  {
    SWShownResources shown = ShownResources(m_view);
    m_pagePreloader.Start(std::move(shown.images));
    m_fontPreloader.Start({}, std::move(shown.fonts));
  }
  const RECT none = {0, 0, 0, 0};
  if (!Create(owner, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU, WS_EX_LAYERED, none, L"", className)) {
    giveBack();
    return 0;
  }
  const HWND hwnd = Hwnd();
  UtilFunc::MarkPhase("created");
  MoveWindow(hwnd, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right - m_rcWindow.left,
             m_rcWindow.bottom - m_rcWindow.top, FALSE);
  // The first full image exists before the window is ever shown; whatever
  // the controls listed while they were created is part of it.
  m_view.DirtyRects().clear();
  if (IsWindow(hwnd)) SendMessageW(hwnd, RepaintRequest, 0, 0);
  UtilFunc::MarkPhase("first_image");
  ShowWindow(hwnd, SW_HIDE);
  Center();
  SendMessageW(hwnd, WM_INITDIALOG, 0, 0);
  if (m_bShowOnInit && IsWindow(hwnd))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  UtilFunc::MarkPhase("shown");
  // The system edits' windows are not drawn into the image, and the
  // tooltip's library starts slowly: neither is part of what the user sees
  // first. Made once the window is on the screen, before any input is handled.
  if (IsWindow(hwnd)) {
    LRESULT ignored = 0;
    PassToView(WM_CREATE, 0, kCreateWindows, ignored);
  }
  if (IsWindow(hwnd)) CreateToolTip();
  m_preloader.Start(PendingSkinImages());

  m_bModal = true;
  m_bRunning = true;
  MSG msg;
  while (m_bRunning && Hwnd() && IsWindow(Hwnd()) && !PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) continue;
    if (got == 0) {
      // Leave the quit for the loop that owns it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  m_bRunning = false;

  if (IsWindow(hwnd))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  giveBack();
  if (owner && GetActiveWindow() == hwnd) SetActiveWindow(owner);
  Destroy();
  return m_nModalResult;
}

void CSWHostWindow::EndModal(INT_PTR code) {
  if (!m_bModal) return;
  m_nModalResult = code;
  m_bRunning = false;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void CSWHostWindow::Center() {
  const HWND hwnd = Hwnd();
  RECT self = {};
  GetWindowRect(hwnd, &self);
  const HWND center = GetWindow(hwnd, GW_OWNER);
  RECT area, around;
  if (!center || !IsWindowVisible(center) || IsIconic(center)) {
    area = around = WorkAreaOf(hwnd);
  } else {
    GetWindowRect(center, &around);
    area = WorkAreaOf(center);
  }
  const int w = self.right - self.left, h = self.bottom - self.top;
  int x = (around.left + around.right) / 2 - w / 2;
  int y = (around.top + around.bottom) / 2 - h / 2;
  if (x + w > area.right) x = area.right - w;
  if (x < area.left) x = area.left;
  if (y + h > area.bottom) y = area.bottom - h;
  if (y < area.top) y = area.top;
  SetWindowPos(hwnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSWHostWindow::Animate(int mode, const std::function<void()>& firstShown) {
  if (!Hwnd()) {
    if (firstShown) firstShown();
    return;
  }
  if (mode != CSAnimateWnd::Open) {
    // The window is going: what is still being decoded for it will not be
    // drawn, and its workers have the animation's length to finish their item.
    m_pagePreloader.Ask();
    m_fontPreloader.Ask();
    m_preloader.Ask();
  }
  CSAnimateWnd anim(Hwnd(), m_hMemDC.get(), m_nWidth, m_nHeight);
  anim.Play(mode, firstShown);
}

bool CSWHostWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const bool handled = DispatchToDerived(msg, wParam, lParam, result);
  // The host's own part of these runs whatever the derived map did.
  if (msg == WM_CREATE) {
    if (handled && result == -1) return true;
    OnCreate();
    result = 0;
    return true;
  }
  if (msg == WM_DESTROY) {
    OnDestroy();
    result = 0;
    return true;
  }
  if (handled) return true;
  return HostMessage(msg, wParam, lParam, result);
}

bool CSWHostWindow::PassToView(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  return m_view.ProcessMessage(Hwnd(), msg, wParam, lParam, result);
}

bool CSWHostWindow::HostMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg >= kMouseFirst && msg <= kMouseLast && m_hToolTip) {
    MSG m = {Hwnd(), msg, wParam, lParam};
    SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  result = 0;
  switch (msg) {
    case WM_MOVE:
    case WM_SETCURSOR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_TIMER:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NOTIFY:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      // What the view leaves (a cursor outside the client area) is the system's.
      return PassToView(msg, wParam, lParam, result);
    case WM_CLOSE:
      PassToView(msg, wParam, lParam, result);
      result = 0;
      EndModal(8);
      return true;
    case WM_MOUSEMOVE: {
      const bool handled = PassToView(msg, wParam, lParam, result);
      UpdateTip();
      return handled;
    }
    case WM_MOUSEWHEEL: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(Hwnd(), &pt);
      return PassToView(msg, wParam, MAKELPARAM(pt.x, pt.y), result);
    }
    case WM_MBUTTONUP:
      m_bDebugOutline = !m_bDebugOutline;
      SendMessageW(Hwnd(), RepaintRequest, 0, 0);
      return true;
    case WM_GETOBJECT:
      // Only the client object is ours; the system answers for the others.
      return AnswerGetObject(m_view, wParam, lParam, result);
    case RepaintRequest:
      // A posted request finds nothing left when a sent one painted first.
      if (wParam == kPostedRepaint) {
        m_view.PostedRepaintTaken();
        if (m_view.DirtyRects().empty()) return true;
      }
      UpdateLayer();
      return true;
  }
  return false;
}

void CSWHostWindow::OnCreate() {
  m_view.SetOwner(Hwnd());
  LRESULT ignored = 0;
  // Controls with windows of their own are made after the first image.
  PassToView(WM_CREATE, 0, kCreateDrawn, ignored);
  {
    CSWScreenDC dc(Hwnd());
    m_hMemDC.reset(CreateCompatibleDC(dc.get()));
  }
  void* bits = nullptr;
  m_hDib.reset(SWCreateDib32(m_hMemDC.get(), m_nWidth, m_nHeight, &bits));
  if (m_hMemDC && m_hDib) {
    m_hOldBitmap = SelectObject(m_hMemDC.get(), m_hDib.get());
    m_pBits = static_cast<uint32_t*>(bits);
  }
}

void CSWHostWindow::CreateToolTip() {
  if (!m_hToolTip) {
    if (!InitToolTipClass()) TLOG_ERROR << "InitCommonControlsEx失败";
    RECT rc = {};
    GetClientRect(Hwnd(), &rc);
    m_hToolTip = CreateWindowExW(
        0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_NOANIMATE | TTS_NOFADE, rc.left, rc.top,
        rc.right - rc.left, rc.bottom - rc.top, Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!m_hToolTip) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "提示窗口创建失败,last error:" << err;
      return;
    }
  }
  TOOLINFOW ti = ToolOf(Hwnd());
  SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageW(m_hToolTip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(2, 0));
  SendMessageW(m_hToolTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(200, 0));
  SendMessageW(m_hToolTip, TTM_SETTIPTEXTCOLOR, RGB(74, 74, 74), 0);
  SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CSWHostWindow::UpdateTip() {
  CSWControlPtr hot = m_view.GetHotControl();
  if (hot == m_tipControl) return;
  m_tipControl = hot;
  if (!m_hToolTip) return;
  if (hot) {
    std::wstring tip = hot->GetTip();
    TOOLINFOW ti = ToolOf(Hwnd());
    ti.lpszText = &tip[0];
    SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
  } else {
    SendMessageW(m_hToolTip, TTM_ACTIVATE, FALSE, 0);
  }
}

void CSWHostWindow::OnDestroy() {
  m_pagePreloader.Stop();
  m_fontPreloader.Stop();
  m_preloader.Stop();
  LRESULT ignored = 0;
  PassToView(WM_DESTROY, 0, 0, ignored);
  m_tipControl.reset();
  // Owned by the window: it goes with it.
  m_hToolTip = nullptr;
  if (m_hOldBitmap) SelectObject(m_hMemDC.get(), m_hOldBitmap);
  m_hOldBitmap = nullptr;
  m_pBits = nullptr;
  m_hDib.reset();
  m_hMemDC.reset();
}

void CSWHostWindow::UpdateLayer() {
  std::vector<RECT>& dirty = m_view.DirtyRects();
  if (!m_pBits || !Hwnd()) {
    dirty.clear();
    return;
  }
  const RECT full = {0, 0, m_nWidth, m_nHeight};
  // What changed, for the push: the system copies only that much.
  RECT changed = dirty.empty() ? full : RECT{};
  for (const RECT& d : dirty) {
    RECT r;
    if (IntersectRect(&r, &d, &full)) UnionRect(&changed, &changed, &r);
  }
  if (IsRectEmpty(&changed)) changed = full;
  CSWGdiObject clip(CreateRectRgn(0, 0, 0, 0));
  if (!clip) return;
  auto clear = [this](const RECT& r) {
    for (LONG y = r.top; y < r.bottom; ++y)
      std::memset(m_pBits + static_cast<size_t>(m_nHeight - 1 - y) * m_nWidth + r.left, 0,
                  static_cast<size_t>(r.right - r.left) * 4);
  };
  GdiFlush();
  if (dirty.empty()) {
    clear(full);
    SetRectRgn(static_cast<HRGN>(clip.get()), 0, 0, m_nWidth, m_nHeight);
  } else {
    for (const RECT& d : dirty) {
      RECT r;
      if (!IntersectRect(&r, &d, &full)) continue;
      clear(r);
      CSWGdiObject part(CreateRectRgnIndirect(&r));
      if (part)
        CombineRgn(static_cast<HRGN>(clip.get()), static_cast<HRGN>(clip.get()), static_cast<HRGN>(part.get()), RGN_OR);
    }
  }
  const HRGN rgn = static_cast<HRGN>(clip.get());
  SelectClipRgn(m_hMemDC.get(), rgn);
  {
    // The view's root narrows the graphics to the region itself.
    Gdiplus::Graphics g(m_hMemDC.get());
    CSWGdiplusSurface surface(&g, m_hMemDC.get());
    m_view.Paint(surface, rgn, m_bDebugOutline);
  }
  SelectClipRgn(m_hMemDC.get(), nullptr);
  GdiFlush();
  SIZE size = {m_nWidth, m_nHeight};
  POINT src = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // No screen DC: it only picks a palette, and getting one costs a reset of
  // its state (Wine reads the X resources again for its font) every push.
  UPDATELAYEREDWINDOWINFO info = {sizeof(info), nullptr, nullptr, &size,     m_hMemDC.get(),
                                  &src,         0,       &blend,  ULW_ALPHA, &changed};
  // Without a dirty rectangle the system blends into a fresh image instead of
  // first copying the old one: the same pixels when all of it changes.
  if (EqualRect(&changed, &full)) info.prcDirty = nullptr;
  UpdateLayeredWindowIndirect(Hwnd(), &info);
  dirty.clear();
}
