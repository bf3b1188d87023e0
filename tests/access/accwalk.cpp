// A screen reader's view of a skinned window, from another process: the
// client object through AccessibleObjectFromWindow, then AccessibleChildren
// depth first, knowing no control ids.
//
//   accwalk walk TITLE main|box NAME [HIT|- [shown]]
//     Waits until the window (the larger or the smaller of the skinned windows
//     with the title) shows a control named NAME, then prints every object of
//     one walk, one line each, the client object first at depth 0:
//       <depth> role=<n> state=<hex> loc=<left>,<top>,<width>,<height> name=<name>
//     and checks what a reader relies on: every entry an object, each object
//     reached once, its parent the container it was found in, every shown
//     object with a role, every shown control (button, link, check box, text)
//     with a name, inside the window's client area on the screen, nothing
//     shown below a hidden container. With HIT: a hit test at the centre of
//     the shown control named HIT, descended from the root, ends on it. With
//     "shown" the walk does not descend into hidden containers: quicker, for
//     pages that last a few seconds only. Then the root's parent must be an
//     object (the window's), a clone of the root's enumerator must keep a
//     cursor of its own, and the default action of every hidden or disabled
//     check box must leave it as it was ("inert <name>" for each).
//   accwalk focus TITLE
//     Waits for the window, prints "ready", then waits for its next focus
//     event and prints the object that the event's child id resolves to
//     through the client object: "focus role=<n> name=<name>".
// TITLE, NAME and HIT are UTF-8 in hex, so that no code page is involved;
// the output is UTF-8. Exit code 0 when every check held.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <oleacc.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// What the last walk found wrong; printed only for the walk that counts.
std::vector<std::wstring> g_failures;

std::wstring FromHex(const wchar_t* hex) {
  std::string bytes;
  for (const wchar_t* p = hex; p[0] && p[1]; p += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::wstring(p, 2), nullptr, 16)));
  std::wstring out(bytes.size(), L'\0');
  out.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0],
                                 static_cast<int>(out.size())));
  return out;
}

void Print(const std::wstring& line) {
  std::string utf8(line.size() * 4 + 1, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0],
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  utf8 += '\n';
  fwrite(utf8.data(), 1, utf8.size(), stdout);
  fflush(stdout);
}

void Fail(const std::wstring& what) { g_failures.push_back(what); }

VARIANT Self() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// One reference, released with the holder.
struct CAcc {
  IAccessible* p = nullptr;
  CAcc() = default;
  explicit CAcc(IAccessible* a) : p(a) {}
  CAcc(CAcc&& o) noexcept : p(o.p) { o.p = nullptr; }
  CAcc& operator=(CAcc&& o) noexcept {
    if (this != &o) {
      if (p) p->Release();
      p = o.p;
      o.p = nullptr;
    }
    return *this;
  }
  CAcc(const CAcc&) = delete;
  CAcc& operator=(const CAcc&) = delete;
  ~CAcc() {
    if (p) p->Release();
  }
};

// The object's COM identity, which a proxy keeps for one remote object.
IUnknown* Identity(IUnknown* u) {
  IUnknown* id = nullptr;
  if (!u || FAILED(u->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id)))) return nullptr;
  id->Release();  // the proxy stays alive as long as the object we hold
  return id;
}

IAccessible* AsAccessible(IDispatch* d) {
  IAccessible* a = nullptr;
  if (d) d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
  return a;
}

std::wstring Name(IAccessible* a) {
  BSTR b = nullptr;
  if (a->get_accName(Self(), &b) != S_OK || !b) return L"";
  std::wstring s(b, SysStringLen(b));
  SysFreeString(b);
  return s;
}

LONG Role(IAccessible* a) {
  VARIANT v;
  VariantInit(&v);
  return a->get_accRole(Self(), &v) == S_OK && v.vt == VT_I4 ? v.lVal : 0;
}

LONG State(IAccessible* a) {
  VARIANT v;
  VariantInit(&v);
  return a->get_accState(Self(), &v) == S_OK && v.vt == VT_I4 ? v.lVal : -1;
}

RECT Location(IAccessible* a) {
  long l = 0, t = 0, w = 0, h = 0;
  if (a->accLocation(&l, &t, &w, &h, Self()) != S_OK) return RECT{0, 0, 0, 0};
  return RECT{l, t, l + w, t + h};
}

struct Found {
  CAcc acc;
  int depth;
  LONG role, state;
  RECT loc;
  std::wstring name;
};

// A skinned window with the title: the largest one ("main") or, with a
// message box up, the smallest ("box").
HWND FindSkinned(const std::wstring& title, bool box) {
  struct Search {
    const std::wstring* title;
    std::vector<HWND> found;
  } s{&title, {}};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        wchar_t cls[64] = {}, text[256] = {};
        GetClassNameW(h, cls, 64);
        GetWindowTextW(h, text, 256);
        if (IsWindowVisible(h) && wcsncmp(cls, L"TarrowSkinHost", 14) == 0 && *s->title == text) s->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  if (s.found.empty() || (box && s.found.size() < 2)) return nullptr;
  auto area = [](HWND h) {
    RECT r = {};
    GetClientRect(h, &r);
    return (r.right - r.left) * (r.bottom - r.top);
  };
  HWND pick = s.found[0];
  for (HWND h : s.found)
    if (box ? area(h) < area(pick) : area(h) > area(pick)) pick = h;
  return pick;
}

CAcc ClientObject(HWND hwnd) {
  IAccessible* a = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&a))))
    a = nullptr;
  return CAcc(a);
}

bool IsControlRole(LONG role) {
  return role == ROLE_SYSTEM_PUSHBUTTON || role == ROLE_SYSTEM_LINK || role == ROLE_SYSTEM_CHECKBUTTON ||
         role == ROLE_SYSTEM_STATICTEXT;
}

// Depth first; checks each container's entries on the way.
bool g_shownOnly = false;

void Walk(IAccessible* container, int depth, bool hiddenAbove, const RECT& client, std::set<IUnknown*>& seen,
          std::vector<Found>& out) {
  long count = 0;
  if (container->get_accChildCount(&count) != S_OK) Fail(L"child count refused");
  if (count <= 0) return;
  std::vector<VARIANT> items(count);
  long got = 0;
  HRESULT hr = AccessibleChildren(container, 0, count, items.data(), &got);
  if (FAILED(hr) || got != count)
    Fail(L"AccessibleChildren gave " + std::to_wstring(got) + L" of " + std::to_wstring(count));
  IUnknown* containerId = Identity(container);
  for (long i = 0; i < got; ++i) {
    IAccessible* a = items[i].vt == VT_DISPATCH ? AsAccessible(items[i].pdispVal) : nullptr;
    VariantClear(&items[i]);
    if (!a) {
      Fail(L"entry " + std::to_wstring(i + 1) + L" at depth " + std::to_wstring(depth) + L" holds no object");
      continue;
    }
    Found f{CAcc(a), depth, Role(a), State(a), Location(a), Name(a)};
    const bool hidden = (f.state & STATE_SYSTEM_INVISIBLE) != 0;
    if (!seen.insert(Identity(a)).second) Fail(L"reached twice: " + f.name);
    IDispatch* parent = nullptr;
    if (a->get_accParent(&parent) != S_OK || Identity(parent) != containerId)
      Fail(L"parent is not its container: " + f.name);
    if (parent) parent->Release();
    if (hiddenAbove && !hidden) Fail(L"shown below a hidden container: " + f.name);
    if (!hidden) {
      if (f.role <= 0) Fail(L"no role: " + f.name);
      if (IsControlRole(f.role) && f.name.empty()) Fail(L"no name, role " + std::to_wstring(f.role));
      RECT in = {};
      if (!IntersectRect(&in, &f.loc, &client) || !EqualRect(&in, &f.loc))
        Fail(L"outside the client area on the screen: " + f.name);
    }
    IAccessible* self = f.acc.p;
    out.push_back(std::move(f));
    if (!(hidden && g_shownOnly)) Walk(self, depth + 1, hiddenAbove || hidden, client, seen, out);
  }
}

// A quick look while waiting for a page: whether a shown object has the
// name, descending only into shown containers.
bool ShowsName(IAccessible* container, const std::wstring& name) {
  long count = 0;
  if (container->get_accChildCount(&count) != S_OK || count <= 0) return false;
  std::vector<VARIANT> items(count);
  long got = 0;
  if (FAILED(AccessibleChildren(container, 0, count, items.data(), &got))) return false;
  bool found = false;
  for (long i = 0; i < got; ++i) {
    CAcc a(items[i].vt == VT_DISPATCH ? AsAccessible(items[i].pdispVal) : nullptr);
    VariantClear(&items[i]);
    if (found || !a.p || (State(a.p) & STATE_SYSTEM_INVISIBLE)) continue;
    found = Name(a.p) == name || ShowsName(a.p, name);
  }
  return found;
}

// What AccessibleObjectFromPoint does: hit tests down to the object itself.
CAcc HitFrom(IAccessible* root, POINT pt) {
  root->AddRef();
  CAcc at(root);
  for (int guard = 0; guard < 32; ++guard) {
    VARIANT v;
    VariantInit(&v);
    if (at.p->accHitTest(pt.x, pt.y, &v) != S_OK) return CAcc();
    if (v.vt == VT_I4 && v.lVal == CHILDID_SELF) return at;
    if (v.vt != VT_DISPATCH) {
      VariantClear(&v);
      return CAcc();
    }
    CAcc next(AsAccessible(v.pdispVal));
    VariantClear(&v);
    if (!next.p) return CAcc();
    at = std::move(next);
  }
  return CAcc();
}

std::wstring Hex(LONG v) {
  wchar_t buf[16];
  swprintf(buf, 16, L"%lx", static_cast<unsigned long>(v));
  return buf;
}

const Found* Shown(const std::vector<Found>& all, const std::wstring& name) {
  for (const Found& f : all)
    if (f.name == name && !(f.state & STATE_SYSTEM_INVISIBLE)) return &f;
  return nullptr;
}

// The entry the enumerator hands out next.
CAcc NextEntry(IEnumVARIANT* e) {
  VARIANT v;
  VariantInit(&v);
  ULONG got = 0;
  CAcc a;
  if (e->Next(1, &v, &got) == S_OK && got == 1 && v.vt == VT_DISPATCH) a = CAcc(AsAccessible(v.pdispVal));
  VariantClear(&v);
  return a;
}

// What a reader relies on at the top of the tree: a way up to the window,
// and an enumerator whose clone does not move it.
void CheckRoot(IAccessible* root) {
  IDispatch* parent = nullptr;
  if (root->get_accParent(&parent) != S_OK || !parent) Fail(L"the root has no parent");
  if (parent) parent->Release();
  IEnumVARIANT* e = nullptr;
  if (FAILED(root->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e))) || !e) {
    Fail(L"the root has no enumerator");
    return;
  }
  IEnumVARIANT* clone = nullptr;
  e->Reset();
  if (FAILED(e->Clone(&clone)) || !clone) {
    Fail(L"the root's enumerator gives no clone");
  } else {
    // Both stand at the first child: the clone's step must not move the original.
    CAcc fromClone = NextEntry(clone);
    CAcc fromOriginal = NextEntry(e);
    if (!fromClone.p || !fromOriginal.p || Identity(fromClone.p) != Identity(fromOriginal.p))
      Fail(L"the clone of the root's enumerator shares its cursor");
    clone->Release();
  }
  e->Release();
}

int WalkCommand(const std::wstring& title, bool box, const std::wstring& wanted, const std::wstring& hit) {
  // The page may still be on its way: walk until it shows the wanted control.
  std::vector<Found> all;
  RECT client = {};
  CAcc root;
  const DWORD start = GetTickCount();
  for (;;) {
    all.clear();
    g_failures.clear();
    root = CAcc();
    HWND hwnd = FindSkinned(title, box);
    if (hwnd) {
      GetClientRect(hwnd, &client);
      MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
      root = ClientObject(hwnd);
    }
    // The full walk once a quick look finds the page; the page may have
    // changed again meanwhile, so the walk decides.
    if (root.p && ShowsName(root.p, wanted)) {
      std::set<IUnknown*> seen = {Identity(root.p)};
      Walk(root.p, 1, false, client, seen, all);
      if (Shown(all, wanted)) break;
    }
    if (GetTickCount() - start > 120000) {
      Print(L"FAIL no shown control named " + wanted + L"; the last full walk saw:");
      for (const Found& f : all) Print(L"  seen " + f.name);
      return 1;
    }
    // The window's thread serves every call; pauses leave it room for the
    // input that changes the page.
    Sleep(100);
  }
  auto line = [](int depth, LONG role, LONG state, const RECT& loc, const std::wstring& name) {
    Print(std::to_wstring(depth) + L" role=" + std::to_wstring(role) + L" state=" + Hex(state) + L" loc=" +
          std::to_wstring(loc.left) + L"," + std::to_wstring(loc.top) + L"," + std::to_wstring(loc.right - loc.left) +
          L"," + std::to_wstring(loc.bottom - loc.top) + L" name=" + name);
  };
  line(0, Role(root.p), State(root.p), Location(root.p), Name(root.p));
  for (const Found& f : all) line(f.depth, f.role, f.state, f.loc, f.name);
  if (!hit.empty()) {
    const Found* target = Shown(all, hit);
    if (!target) {
      Fail(L"nothing shown to hit: " + hit);
    } else {
      POINT centre = {(target->loc.left + target->loc.right) / 2, (target->loc.top + target->loc.bottom) / 2};
      CAcc reached = HitFrom(root.p, centre);
      if (!reached.p || Identity(reached.p) != Identity(target->acc.p))
        Fail(L"hit test at the centre of " + hit + L" gave " + (reached.p ? Name(reached.p) : L"nothing"));
      else
        Print(L"hit " + hit);
    }
  }
  CheckRoot(root.p);
  for (const Found& f : all) {
    if (f.role != ROLE_SYSTEM_CHECKBUTTON || !(f.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))) continue;
    f.acc.p->accDoDefaultAction(Self());
    if (State(f.acc.p) != f.state)
      Fail(L"the default action changed a hidden or disabled check box: " + f.name);
    else
      Print(L"inert " + f.name);
  }
  for (const std::wstring& f : g_failures) Print(L"FAIL " + f);
  return g_failures.empty() ? 0 : 1;
}

// The focus event, resolved once the hook has returned: no call may leave
// the process while the event is being delivered.
struct FocusEvent {
  bool seen = false;
  HWND hwnd = nullptr;
  LONG object = 0, child = 0;
} g_event;
void CALLBACK OnFocus(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (!g_event.seen) g_event = FocusEvent{true, hwnd, object, child};
}

// The object the event names, found as a reader does: the window's object
// for the event's object id, then its child by the event's child id.
std::wstring ResolveFocus() {
  IAccessible* a = nullptr;
  if (FAILED(AccessibleObjectFromWindow(g_event.hwnd, static_cast<DWORD>(g_event.object), IID_IAccessible,
                                        reinterpret_cast<void**>(&a))) ||
      !a)
    return L"FAIL no object for the focus event";
  CAcc root(a);
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_I4;
  id.lVal = g_event.child;
  IDispatch* d = nullptr;
  CAcc target(g_event.child != CHILDID_SELF && root.p->get_accChild(id, &d) == S_OK ? AsAccessible(d) : nullptr);
  if (d) d->Release();
  if (!target.p) return L"FAIL the focus event's child " + std::to_wstring(g_event.child) + L" does not resolve";
  return L"focus role=" + std::to_wstring(Role(target.p)) + L" name=" + Name(target.p);
}

int FocusCommand(const std::wstring& title) {
  HWND hwnd = nullptr;
  for (DWORD start = GetTickCount(); !(hwnd = FindSkinned(title, false)); Sleep(100))
    if (GetTickCount() - start > 120000) {
      Print(L"FAIL no window");
      return 1;
    }
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnFocus, pid, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    Print(L"FAIL SetWinEventHook");
    return 1;
  }
  Print(L"ready");
  const DWORD start = GetTickCount();
  while (!g_event.seen && GetTickCount() - start < 120000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  UnhookWinEvent(hook);
  const std::wstring focus = g_event.seen ? ResolveFocus() : L"FAIL no focus event";
  Print(focus);
  return focus.rfind(L"focus ", 0) == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone
  CoInitialize(nullptr);
  int rc = 2;
  const std::wstring cmd = argc > 1 ? argv[1] : L"";
  if (cmd == L"walk" && argc >= 5) {
    g_shownOnly = argc > 6 && std::wstring(argv[6]) == L"shown";
    const bool hit = argc > 5 && std::wstring(argv[5]) != L"-";
    rc = WalkCommand(FromHex(argv[2]), std::wstring(argv[3]) == L"box", FromHex(argv[4]), hit ? FromHex(argv[5]) : L"");
  } else if (cmd == L"focus" && argc >= 3)
    rc = FocusCommand(FromHex(argv[2]));
  else
    Print(L"usage: accwalk walk TITLE main|box NAME [HIT] | focus TITLE (texts as UTF-8 hex)");
  CoUninitialize();
  return rc;
}
