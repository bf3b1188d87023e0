/*
 * Wraps system edit and rich edit windows for skinned edit controls. On WM_CREATE, a CSWEditBase
 * control opens a pop-up container window at its screen rect. The container's own WM_CREATE
 * creates the real edit inside it and sets its font. Both windows belong to superclasses of system
 * classes, whose shared procedure runs HandleMessage before the system procedure. The container
 * reflects its child's notifications back to the child with kReflectBase added, so the real edit
 * answers its own colour and command messages and reports focus, keys and hover to the control
 * through SendNotify.
 */
#include "skinui/swedit.h"

#include <richedit.h>

#include <map>
#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"

namespace {

// The window being created on this thread, until its first message.
thread_local CSWSuperclassWindow* t_creating = nullptr;

struct Superclass {
  std::wstring name;
  WNDPROC system = nullptr;
};

// Registers our superclass of a system class once; empty name on failure.
const Superclass& RegisterSuperclass(const wchar_t* systemClass, HINSTANCE systemModule, WNDPROC proc) {
  // One cache per process, keyed by system class name. A failed entry is erased, so a later call
  // tries again.
  static std::map<std::wstring, Superclass> classes;
  auto it = classes.find(systemClass);
  if (it != classes.end()) return it->second;
  // The entry is made before registering; std::map references stay valid as other entries are
  // added.
  Superclass& sc = classes[systemClass];
  WNDCLASSEXW wc = {sizeof(wc)};
  if (!GetClassInfoExW(systemModule, systemClass, &wc)) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "GetClassInfoEx失败,class:" << UtilFunc::LogText(systemClass) << ",last error:" << err;
    classes.erase(systemClass);
    static const Superclass none;
    return none;
  }
  // Built by prefixing the system class name.
  std::wstring name = std::wstring(L"Tarrow") + systemClass;
  sc.system = wc.lpfnWndProc;
  // The system class's description is copied, except its procedure, instance and name.
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name.c_str();
  // Without CS_GLOBALCLASS, the class is local to this module.
  wc.style &= ~CS_GLOBALCLASS;
  const DWORD err = RegisterClassExW(&wc) ? ERROR_SUCCESS : GetLastError();
  // A class already registered under the name is used as it stands.
  if (err != ERROR_SUCCESS && err != ERROR_CLASS_ALREADY_EXISTS) {
    TLOG_ERROR << "RegisterClassEx失败,class:" << UtilFunc::LogText(name) << ",last error:" << err;
    classes.erase(systemClass);
    static const Superclass none;
    return none;
  }
  // The name is set last, so it is non-empty only on success, which Create tests.
  sc.name = name;
  return sc;
}

// The child a notification came from, for the ones a parent hands back.
HWND NotifyingChild(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // These messages carry the child's window in lParam.
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
      // An SWNotify has hwndFrom 0, so the control's own notifications are never reflected.
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_PARENTNOTIFY: {
      UINT event = LOWORD(wParam);
      // For creation and destruction, lParam is the child window.
      if (event == WM_CREATE || event == WM_DESTROY) return reinterpret_cast<HWND>(lParam);
      return GetDlgItem(parent, HIWORD(wParam));
    }
    case WM_DRAWITEM:
      // wParam 0 means the item is a menu, which has no child window.
      return wParam && lParam ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
      // The record has no window handle, so the child is found by control id.
      return wParam && lParam ? GetDlgItem(parent, reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID) : nullptr;
    case WM_COMPAREITEM:
      return wParam && lParam ? reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
      return wParam && lParam ? reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return reinterpret_cast<HWND>(lParam);
  }
  return nullptr;
}

bool IsReflected(UINT msg) {
  // A reflected message is kReflectBase plus the original; anything below the base is not one.
  if (msg < kReflectBase) return false;
  UINT m = msg - kReflectBase;
  return m == WM_COMMAND || m == WM_NOTIFY || m == WM_PARENTNOTIFY || m == WM_DRAWITEM || m == WM_MEASUREITEM ||
         m == WM_COMPAREITEM || m == WM_DELETEITEM || m == WM_VKEYTOITEM || m == WM_CHARTOITEM || m == WM_HSCROLL ||
         m == WM_VSCROLL || (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC);
}

}  // namespace

bool LoadRichEditLibrary() {
  // Loaded once and kept for the process; later calls return the first result without retrying.
  static const UtilFunc::CModule lib = [] {
    UtilFunc::CModule m(LoadLibraryW(L"riched20.dll"));
    if (!m) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "LoadLibrary riched20.dll失败,last error:" << err;
    }
    return m;
  }();
  return lib.valid();
}

// ---- CSWSuperclassWindow

bool CSWSuperclassWindow::Create(const wchar_t* systemClass, HINSTANCE systemModule, HWND parent, DWORD style,
                                 DWORD exStyle, const RECT& rc) {
  // Every window shares the static WindowProc, which finds its object through GWLP_USERDATA.
  const Superclass& sc = RegisterSuperclass(systemClass, systemModule, &CSWSuperclassWindow::WindowProc);
  if (sc.name.empty()) return false;
  system_ = sc.system;
  // The first messages arrive before GWLP_USERDATA is set, so t_creating lets WindowProc claim
  // this object.
  t_creating = this;
  HWND hwnd = CreateWindowExW(exStyle, sc.name.c_str(), L"", style, rc.left, rc.top, rc.right - rc.left,
                              rc.bottom - rc.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Cleared whether or not a message claimed it.
  t_creating = nullptr;
  if (!hwnd) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "CreateWindowEx失败,class:" << UtilFunc::LogText(sc.name) << ",last error:" << err;
  }
  return hwnd != nullptr;
}

void CSWSuperclassWindow::Destroy() {
  // WM_NCDESTROY in WindowProc also clears hwnd_.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

LRESULT CSWSuperclassWindow::CallSystem(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return CallWindowProcW(system_, hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CSWSuperclassWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The first message on this thread binds the window being created to its object.
  auto* self = reinterpret_cast<CSWSuperclassWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self && t_creating) {
    self = t_creating;
    t_creating = nullptr;
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  bool handled = self->HandleMessage(msg, wParam, lParam, result);
  // A handler that returns false after its own work lets the system procedure run too.
  if (!handled) result = self->CallSystem(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // After the last message, later lookups find no object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

// ---- CSWRealEdit

void CSWRealEdit::Configure(bool readonly, COLORREF bgcolor, CSWStyle* style, CSWControl* owner) {
  readonly_ = readonly;
  bgcolor_ = bgcolor;
  style_ = style;
  owner_ = owner;
}

bool CSWRealEdit::Open(HWND parent, const RECT& rc) {
  // ES_AUTOHSCROLL without ES_MULTILINE: a single line.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | ES_AUTOHSCROLL | (readonly_ ? ES_READONLY : 0);
  return Create(L"EDIT", nullptr, parent, style, WS_EX_CONTROLPARENT, rc);
}

void CSWRealEdit::Notify(int32_t code, bool withRect, WPARAM wParam, LPARAM lParam) const {
  // Without an owner, notifications are dropped; parameters are cut to 32 bits.
  if (owner_) owner_->SendNotify(code, withRect, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
}

LRESULT CSWRealEdit::AnswerColor(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  // The style's text colour if nonzero, else a fixed colour.
  COLORREF text = style_ && style_->NormalTextColor ? style_->NormalTextColor : 0x666666;
  SetTextColor(dc, text);
  // The brush is made again only when the colour changed, and brush_ keeps owning the handle it
  // returns.
  if (!brush_ || brushColor_ != bgcolor_) {
    brush_.reset(CreateSolidBrush(bgcolor_));
    brushColor_ = bgcolor_;
  }
  return reinterpret_cast<LRESULT>(brush_.get());
}

bool CSWRealEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CREATE:
      // Returning false lets the system edit handle WM_CREATE as well.
      SendMessageW(Hwnd(), EM_SETREADONLY, readonly_, 0);
      return false;
    case WM_SETFOCUS:
      focused_ = true;
      // The owner is asked for focus, then the edit's rect is repainted; the system edit still
      // sees the message.
      Notify(NotifyFocusWanted, false);
      Notify(NotifyRepaint, true);
      return false;
    case WM_KILLFOCUS:
      focused_ = false;
      Notify(NotifyFocusLost, false);
      Notify(NotifyRepaint, true);
      return false;
    case WM_KEYDOWN:
      // Every key press goes to the owner with its raw wParam and lParam, before the edit acts on
      // it.
      Notify(NotifyEditKey, false, wParam, lParam);
      return false;
    case WM_MOUSEMOVE: {
      hover_ = true;
      // Without asking, no WM_MOUSELEAVE would ever clear the mark.
      TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, Hwnd(), 0};
      TrackMouseEvent(&tme);
      Notify(NotifyRepaint, true);
      return false;
    }
    case WM_MOUSELEAVE:
      hover_ = false;
      Notify(NotifyRepaint, true);
      return false;
    case kReflectBase + WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) {
        // The whole edit is redrawn with its background erased, since the text is drawn with a
        // transparent background.
        InvalidateRect(Hwnd(), nullptr, TRUE);
        result = 0;
      } else {
        // Other commands get default handling of the original message.
        result = DefWindowProcW(Hwnd(), WM_COMMAND, wParam, lParam);
      }
      return true;
    case kReflectBase + WM_CTLCOLOREDIT:
    // Read-only edits ask through WM_CTLCOLORSTATIC, so both are answered with the same colours.
    case kReflectBase + WM_CTLCOLORSTATIC:
      result = AnswerColor(reinterpret_cast<HDC>(wParam));
      return true;
  }
  if (IsReflected(msg)) {
    // The system procedure does not know the offset numbers, so they are passed, without the
    // offset, to the default procedure.
    result = DefWindowProcW(Hwnd(), msg - kReflectBase, wParam, lParam);
    return true;
  }
  return false;
}

// ---- CSWRealRichEdit

bool CSWRealRichEdit::Open(HWND parent, const RECT& rc) {
  // The rich edit class comes from riched20.dll, which must load first.
  if (!LoadRichEditLibrary()) return false;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | ES_MULTILINE | (readonly_ ? ES_READONLY : 0);
  // The DLL's module is passed so GetClassInfoExW looks for the class there.
  return Create(RICHEDIT_CLASSW, GetModuleHandleW(L"riched20.dll"), parent, style, WS_EX_CONTROLPARENT, rc);
}

bool CSWRealRichEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_CREATE) {
    SendMessageW(Hwnd(), EM_SETREADONLY, readonly_, 0);
    return false;
  }
  if (IsReflected(msg)) {
    result = DefWindowProcW(Hwnd(), msg - kReflectBase, wParam, lParam);
    return true;
  }
  return false;
}

// ---- CSWEditContainerBase

bool CSWEditContainerBase::Open(HWND owner, const RECT& screenRect) {
  // Any earlier pop-up is closed first, so one exists at a time.
  Close();
  return Create(owner, PopupStyle(), PopupExStyle(), screenRect);
}

void CSWEditContainerBase::Close() {
  if (!Hwnd()) return;
  // Hidden before being destroyed.
  ShowWindow(Hwnd(), SW_HIDE);
  Destroy();
}

void CSWEditContainerBase::ApplyFont() {
  // No style or a FontSize of 0 gives 12. A negative height asks CreateFontW for character height,
  // scaled here.
  int32_t size = style_ && style_->FontSize ? style_->FontSize : 12;
  // "Microsoft YaHei" by its own name.
  font_.reset(CreateFontW(ScaleByDpi(-size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                          L"\u5FAE\u8F6F\u96C5\u9ED1"));
  if (!font_) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "CreateFont失败,编辑框使用系统字体,last error:" << err;
    return;
  }
  SendMessageW(RealHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

int CSWEditContainerBase::LineHeight() const {
  HWND real = RealHwnd();
  if (!real) return 0;
  CSWScreenDC dc(real);
  if (!dc.get()) return 0;
  // The edit's current font is selected into a screen DC to measure it. Any failure gives 0, which
  // stops ScreenRect from centring.
  CSWSelect font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(real, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm = {};
  return GetTextMetricsW(dc.get(), &tm) ? tm.tmHeight : 0;
}

bool CSWEditContainerBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The real edit fills the pop-up's client area, and the font is set only if it was created.
    // Either way 0 is answered, so the pop-up is created.
    if (CreateReal(RECT{0, 0, cs->cx, cs->cy})) ApplyFont();
    result = 0;
    return true;
  }
  if (HWND child = NotifyingChild(Hwnd(), msg, wParam, lParam)) {
    if (IsWindow(child)) {
      // The child's answer to the reflected message becomes the parent's answer.
      result = SendMessageW(child, msg + kReflectBase, wParam, lParam);
      return true;
    }
  }
  return false;
}

// ---- CSWEditBase

void CSWEditBase::SetCaption(const std::wstring& text) {
  caption = text;
  // The field is kept too, so ProcessMessage sets the text once the window exists.
  if (HWND real = RealHwnd()) SetWindowTextW(real, caption.c_str());
}

std::wstring CSWEditBase::GetCaption() const {
  HWND real = RealHwnd();
  // Without a window, this is empty even when caption holds text.
  if (!real) return std::wstring();
  int n = GetWindowTextLengthW(real);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
  // n + 1 leaves room for the terminator; got trims the result to what was copied.
  int got = GetWindowTextW(real, buf.data(), n + 1);
  return std::wstring(buf.data(), got > 0 ? got : 0);
}

void CSWEditBase::SetRect(int left, int top, int right, int bottom) {
  CSWControl::SetRect(left, top, right, bottom);
  // Moving the control moves the pop-up and the edit with it.
  PlaceWindows();
}

void CSWEditBase::SetVisible(bool value) {
  CSWControl::SetVisible(value);
  // The pop-up follows the control's own visible flag.
  ShowPopup(value);
}

void CSWEditBase::ShowPopup(bool show) {
  // Showing must not activate the pop-up: the skinned window would lose the
  // activation and its keys to a window that does nothing with them.
  if (HWND popup = PopupHwnd()) ShowWindow(popup, show ? SW_SHOWNA : SW_HIDE);
}

RECT CSWEditBase::ScreenRect() const {
  RECT in = Inset();
  // The scaled insets shrink rect, with saturated sums.
  RECT r = {UtilFunc::SatAdd(rect.left, ScaleByDpi(in.left)), UtilFunc::SatAdd(rect.top, ScaleByDpi(in.top)),
            UtilFunc::SatSub(rect.right, ScaleByDpi(in.right)), UtilFunc::SatSub(rect.bottom, ScaleByDpi(in.bottom))};
  const int line = CentresLine() ? Container().LineHeight() : 0;
  if (line > 0 && r.bottom - r.top > line) {
    r.top += (r.bottom - r.top - line) / 2;
    r.bottom = r.top + line;
  }
  POINT origin = {0, 0};
  // rect is in the owner's client coordinates, and the pop-up is placed on the screen.
  if (Owner) ClientToScreen(Owner, &origin);
  OffsetRect(&r, origin.x, origin.y);
  return r;
}

void CSWEditBase::PlaceWindows() {
  HWND popup = PopupHwnd();
  if (!popup) return;
  RECT r = ScreenRect();
  // A negative width or height becomes 0.
  int w = r.right > r.left ? r.right - r.left : 0;
  int h = r.bottom > r.top ? r.bottom - r.top : 0;
  MoveWindow(popup, r.left, r.top, w, h, TRUE);
  // The edit sits at the pop-up's origin and fills it.
  if (HWND real = RealHwnd()) MoveWindow(real, 0, 0, w, h, TRUE);
}

bool CSWEditBase::ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CREATE: {
      if (!Owner) {
        // Without an owner, -1 is answered and no windows are made.
        result = -1;
        return true;
      }
      // Runs before Open: the container's WM_CREATE uses the style and read-only flag set here.
      Configure();
      if (HWND real = RealHwnd()) SendMessageW(real, EM_SETREADONLY, readonly_, 0);
      RECT r = ScreenRect();
      // Clamped so the pop-up never gets a negative size.
      if (r.right < r.left) r.right = r.left;
      if (r.bottom < r.top) r.bottom = r.top;
      Container().Open(Owner, r);
      PlaceWindows();  // now that the font is known
      OnRealCreated();
      // Text set with SetCaption before the window existed is applied now.
      if (HWND real = RealHwnd()) SetWindowTextW(real, caption.c_str());
      // A hidden control keeps its pop-up hidden.
      if (visible) ShowPopup(true);
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
    }
    case WM_MOVE:
      // The owner moved, so the pop-up's screen position follows.
      PlaceWindows();
      break;
    case WM_DESTROY:
      // The pop-up goes before the base handling; the message is answered 0 and handled.
      Container().Close();
      CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
      break;
    default:
      return CSWControl::ProcessMessage(hwnd, msg, wParam, lParam, result);
  }
  result = 0;
  return true;
}

bool CSWEditBase::SetAttribute(std::string name, std::string value) {
  if (CSWControl::SetAttribute(name, value)) return true;
  if (name == "bgcolor")
    bgcolor_ = UtilFunc::AttrToColor(value);
  else if (name == "readonly")
    readonly_ = UtilFunc::AttrToBool(value);
  else
    return false;
  return true;
}

HRESULT CSWEditBase::get_accRole(VARIANT, VARIANT* role) {
  if (!role) return E_INVALIDARG;
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_TEXT;
  return S_OK;
}

// ---- CSWEdit, CSWRichEdit

void CSWEdit::Configure() {
  // The container gets the style and read-only flag; the real edit also gets the background colour
  // and this control as the target of its notifications.
  container_.Configure(style, readonly_);
  container_.Real().Configure(readonly_, bgcolor_, style, this);
}

void CSWEdit::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (!skin) return;
  Gdiplus::Rect r = DrawRect();
  // Frame 1 while hovered or pressed, or while the mouse is over the real edit; frame 0 otherwise.
  bool hot = State == 1 || State == 2 || container_.Real().IsHoverMarked();
  skin->Draw(surface, r, hot ? 1 : 0, 1.0f);
}

void CSWRichEdit::OnRealCreated() {
  // CSWRealRichEdit answers no colour messages, so the rich edit's background is set by message
  // after creation.
  if (HWND real = RealHwnd()) SendMessageW(real, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(bgcolor_));
}

void CSWRichEdit::OnDraw(ISWSurface& surface, HRGN, bool) {
  if (!skin) return;
  Gdiplus::Rect r = DrawRect();
  // Always frame 0: the rich edit shows no hover.
  skin->Draw(surface, r, 0, 1.0f);
}
