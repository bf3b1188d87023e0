/*
 * Exercises the skinned view's IAccessible tree through a real test window. Each test opens a
 * CTestHost with a layout and gets the root object from AccessibleObjectFromWindow. It reaches
 * controls with AccChild, either by a negative control id or by a positive 1-based position. It
 * then checks names, roles, states, locations, enumeration, default actions, argument errors and
 * what happens after the window is destroyed. ReaderWalk and HitAt replay what a screen reader
 * does: a depth-first walk of children, and hit tests at client points converted to screen
 * coordinates.
 */
#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "skinui/skinfixture.h"
#include "skinui/testhost.h"
#include "support/accutil.h"

using testutil::AccChild;
using testutil::I4;

namespace {

// The view has three direct children: the button, the checkbox and the div. The root is expected
// to count 3, so the hidden text inside the div is not one of them and is reached only by its id.
// Positions read as x,y,width,height in client coordinates, as the button's location check shows.
const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<button id='1106' caption='Uninstall now' pos='20,300,100,30'/>"
    "<checkbox id='5' caption='cap' tip='tip' keytabstop='true' check='true' pos='0,0,10,10'/>"
    "<div id='6' pos='0,50,100,100'><text id='7' caption='cap' accname='acc' visible='false' pos='0,0,10,10'/></div>"
    "</view></window>";

// The returned reference belongs to the caller. On failure the expectation is recorded and nullptr
// comes back, so callers can ASSERT on it.
IAccessible* Root(HWND hwnd) {
  IAccessible* acc = nullptr;
  EXPECT_EQ(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc)), S_OK);
  return acc;
}

std::wstring Name(IAccessible* acc) {
  BSTR b = nullptr;
  if (acc->get_accName(I4(CHILDID_SELF), &b) != S_OK || !b) return L"<none>";
  return testutil::TakeBstr(b);
}

// lVal is returned without looking at vt, which relies on get_accState answering with VT_I4 for
// the object itself.
LONG StateOf(IAccessible* acc) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(acc->get_accState(I4(CHILDID_SELF), &v), S_OK);
  return v.lVal;
}

}  // namespace

// Checks root identity, the child count, and per-control names, states and locations on kLayout.
TEST(Accessibility, RootChildrenNamesRolesStatesLocations) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* again = Root(host.Hwnd());
  ASSERT_NE(again, nullptr);
  // COM identity is compared through IUnknown, so the two AccessibleObjectFromWindow calls must
  // reach the very same object.
  IUnknown *u1 = nullptr, *u2 = nullptr;
  root->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
  again->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
  EXPECT_EQ(u1, u2);  // one root object
  u1->Release();
  u2->Release();
  again->Release();

  VARIANT role;
  VariantInit(&role);
  EXPECT_EQ(root->get_accRole(I4(CHILDID_SELF), &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_WINDOW);
  // Starts at -1 so that a call which never writes the count fails the check below.
  long count = -1;
  EXPECT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);

  // A negative child id -N addresses the control with id N anywhere in the tree; -1106 is the
  // button's id in kLayout.
  IAccessible* button = AccChild(root, -1106);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Name(button), L"Uninstall now");
  // The button has no keytabstop attribute, yet it reports FOCUSABLE alone: enabled, not checked,
  // not focused.
  EXPECT_EQ(StateOf(button), STATE_SYSTEM_FOCUSABLE);
  long l = 0, t = 0, w = 0, h = 0;
  EXPECT_EQ(button->accLocation(&l, &t, &w, &h, I4(CHILDID_SELF)), S_OK);
  // accLocation answers in screen coordinates. The layout's 20,300 offset is added to the client
  // origin on screen, and the size stays 100 by 30.
  POINT origin = {0, 0};
  ClientToScreen(host.Hwnd(), &origin);
  EXPECT_EQ(l, origin.x + 20);
  EXPECT_EQ(t, origin.y + 300);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 30);
  IDispatch* parent = nullptr;
  EXPECT_EQ(button->get_accParent(&parent), S_OK);
  ASSERT_NE(parent, nullptr);
  parent->Release();
  // Above the root: the window's own object.
  parent = nullptr;
  EXPECT_EQ(root->get_accParent(&parent), S_OK);
  ASSERT_NE(parent, nullptr);
  parent->Release();

  IAccessible* check = AccChild(root, -5);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(Name(check), L"tip");  // tip before caption
  EXPECT_EQ(StateOf(check), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED);
  host.Mouse(WM_LBUTTONDOWN, 5, 5);  // takes the focus (a click would also toggle it)
  // The mouse-down gave the checkbox the focus, so FOCUSED joins the earlier two flags.
  EXPECT_EQ(StateOf(check), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSED);
  VARIANT end;
  // The checkbox has no children, so asking for its first child ends with S_FALSE.
  EXPECT_EQ(check->accNavigate(NAVDIR_FIRSTCHILD, I4(-5), &end), S_FALSE);

  IAccessible* hidden = AccChild(root, -7);  // nested in a div
  ASSERT_NE(hidden, nullptr);
  // accname 'acc' wins over caption 'cap'. visible='false' gives INVISIBLE and no FOCUSABLE flag.
  EXPECT_EQ(Name(hidden), L"acc");
  EXPECT_EQ(StateOf(hidden), STATE_SYSTEM_INVISIBLE);

  IDispatch* disp = nullptr;
  IAccessible* first = AccChild(root, 1);  // positions count from 1, in layout order
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Name(first), L"Uninstall now");
  first->Release();
  // Positions 4 (past the three children) and 0 are both E_INVALIDARG. An id that matches no
  // control (-9999) gives E_FAIL instead.
  EXPECT_EQ(root->get_accChild(I4(4), &disp), E_INVALIDARG);
  EXPECT_EQ(root->get_accChild(I4(0), &disp), E_INVALIDARG);
  EXPECT_EQ(root->get_accChild(I4(-9999), &disp), E_FAIL);
  // A VT_BSTR child id is refused by its type, before its null string is ever read.
  VARIANT bstr;
  VariantInit(&bstr);
  bstr.vt = VT_BSTR;
  bstr.bstrVal = nullptr;
  EXPECT_EQ(root->get_accChild(bstr, &disp), E_INVALIDARG);
  check->Release();
  hidden->Release();
  button->Release();
  root->Release();
}

// Checks that null out-pointers and bad child ids are rejected, and walks the root's child
// enumerator and a clone of it.
TEST(Accessibility, ArgumentChecksAndEnumeration) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* button = AccChild(root, -1106);
  ASSERT_NE(button, nullptr);
  BSTR b = nullptr;
  VARIANT v;
  VariantInit(&v);
  long l, t, w;
  // On a control's own object only CHILDID_SELF is accepted: 3 and -1 both fail, and so does any
  // null out-pointer.
  EXPECT_EQ(button->get_accName(I4(CHILDID_SELF), nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accName(I4(3), &b), E_INVALIDARG);  // no such simple element
  EXPECT_EQ(button->get_accState(I4(-1), &v), E_INVALIDARG);
  EXPECT_EQ(button->accLocation(&l, &t, &w, nullptr, I4(CHILDID_SELF)), E_INVALIDARG);
  EXPECT_EQ(button->get_accParent(nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accChildCount(nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accFocus(nullptr), E_INVALIDARG);

  // The root also enumerates its three children through IEnumVARIANT, with the cursor starting at
  // 0.
  IEnumVARIANT* en = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en)), S_OK);
  VARIANT items[2];
  ULONG fetched = 9;
  EXPECT_EQ(en->Next(1, items, nullptr), S_OK);  // one item needs no count
  // More than one item without a fetched-count pointer is refused, and so is a null array; neither
  // call moves the cursor.
  EXPECT_EQ(en->Next(2, items, nullptr), E_INVALIDARG);
  EXPECT_EQ(en->Next(2, nullptr, &fetched), E_INVALIDARG);
  // From cursor 1, two items come back and the cursor reaches 3. The next Next(2) finds nothing,
  // answers S_FALSE and sets fetched to 0.
  EXPECT_EQ(en->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(en->Next(2, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(en->Reset(), S_OK);
  // Reset and Skip(1) leave the cursor at 1. Adding 0xFFFFFFFF would wrap, so that skip is
  // refused. Skip(10) runs past the end and answers S_FALSE.
  EXPECT_EQ(en->Skip(1), S_OK);
  EXPECT_EQ(en->Skip(0xFFFFFFFFu), E_INVALIDARG);  // would overflow the cursor
  EXPECT_EQ(en->Skip(10), S_FALSE);
  IEnumVARIANT* clone = nullptr;
  EXPECT_EQ(en->Clone(nullptr), E_INVALIDARG);
  // The clone starts where the original stands, then walks on its own.
  EXPECT_EQ(en->Reset(), S_OK);
  EXPECT_EQ(en->Skip(1), S_OK);
  // The clone starts at cursor 1, fetches children 2 and 3, then hits the end. The original did
  // not move and still fetches two from 1.
  EXPECT_EQ(en->Clone(&clone), S_OK);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, en);
  EXPECT_EQ(clone->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(clone->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(en->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  clone->Release();
  en->Release();
  button->Release();
  root->Release();
}

// Checks the checkbox's default action, the button's lack of one, and how disabled or hidden
// controls answer.
TEST(Accessibility, DefaultActionTogglesACheckBoxAndDisabledIsUnavailable) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* box = AccChild(root, -5);
  IAccessible* button = AccChild(root, -1106);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(button, nullptr);
  // Child id 1 is not CHILDID_SELF on a control object, so it is refused.
  EXPECT_EQ(box->accDoDefaultAction(I4(1)), E_INVALIDARG);
  // On an enabled, visible checkbox the action flips checked to unchecked and adds the control id
  // 5 to the host's commands.
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_OK);
  EXPECT_FALSE(StateOf(box) & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(host.commands, std::vector<int>{5});  // the owner hears it as a click
  // The second action toggles the check back and records a second command.
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_OK);
  EXPECT_TRUE(StateOf(box) & STATE_SYSTEM_CHECKED);
  // The button has no default action here: E_NOTIMPL, and no command is added, so the count stays
  // at two.
  EXPECT_EQ(button->accDoDefaultAction(I4(CHILDID_SELF)), E_NOTIMPL);
  EXPECT_EQ(host.commands.size(), 2u);
  host.Find(1106)->SetEnabled(false);  // a disabled control says so
  EXPECT_EQ(StateOf(button), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE);
  // A box the user cannot use or see: the action does nothing.
  host.Find(5)->SetEnabled(false);
  // A disabled checkbox answers S_FALSE and stays checked.
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_FALSE);
  host.Find(5)->SetEnabled(true);
  host.view.SetControlVisible(5, false);
  // Once re-enabled but hidden, the action is still refused, and no third command appears.
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_FALSE);
  EXPECT_EQ(host.commands.size(), 2u);
  host.view.SetControlVisible(5, true);
  // The refused actions left the check where the second toggle put it.
  EXPECT_TRUE(StateOf(box) & STATE_SYSTEM_CHECKED);
  box->Release();
  button->Release();
  root->Release();
}

// Checks that objects held past the window's destruction fail their calls but still count
// references.
TEST(Accessibility, DestroyedWindowDisconnectsEveryObject) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* nested = AccChild(root, -7);
  ASSERT_NE(nested, nullptr);
  // A client reference that outlives the tree keeps the control object too.
  CSWControlPtr keep = host.Find(7);
  LRESULT answer = 0;
  EXPECT_FALSE(AnswerGetObject(host.view, 0, OBJID_WINDOW, answer));  // not ours: nothing made
  // After the window goes, both the root and the nested object answer RPC_E_DISCONNECTED to their
  // methods.
  host.Destroy();
  BSTR b = nullptr;
  long count = 0;
  EXPECT_EQ(nested->get_accName(I4(CHILDID_SELF), &b), RPC_E_DISCONNECTED);
  EXPECT_EQ(root->get_accChildCount(&count), RPC_E_DISCONNECTED);
  // The test holds one reference to nested: AddRef makes 2, Release makes 1, and the last Release
  // frees it.
  EXPECT_EQ(nested->AddRef(), 2u);  // reference counting still works
  EXPECT_EQ(nested->Release(), 1u);
  nested->Release();
  root->Release();
}

namespace {

// Two pages over each other, the second hidden; a footer nested in the first.
const char kPages[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<div id='10' pos='0,0,600,400'>"
    "<text id='11' caption='Title' pos='10,10,200,20'/>"
    "<button id='12' caption='Go' keytabstop='true' pos='100,100,80,30'/>"
    "<div pos='0,300,600,100'><link id='13' caption='More' keytabstop='true' pos='10,10,50,20'/></div>"
    "</div>"
    "<div id='20' pos='0,0,600,400' visible='false'>"
    "<button id='21' caption='Again' keytabstop='true' pos='100,100,80,30'/>"
    "</div></view></window>";

// What a screen reader's depth-first walk reads: "depth role name", with
// "(hidden)" for invisible objects. Each entry must be an object whose parent
// is the container it was found in.
std::vector<std::wstring> ReaderWalk(IAccessible* container, int depth = 1) {
  std::vector<std::wstring> out;
  long count = 0;
  EXPECT_EQ(container->get_accChildCount(&count), S_OK);
  if (count == 0) return out;
  // AccessibleChildren fills count VARIANTs from index 0. Each must be a VT_DISPATCH object, so a
  // simple VT_I4 child would fail the check.
  std::vector<VARIANT> items(static_cast<size_t>(count));
  long got = 0;
  EXPECT_EQ(AccessibleChildren(container, 0, count, items.data(), &got), S_OK);
  EXPECT_EQ(got, count);
  for (long i = 0; i < got; ++i) {
    EXPECT_EQ(items[i].vt, VT_DISPATCH);
    IAccessible* a = nullptr;
    if (items[i].vt == VT_DISPATCH && items[i].pdispVal)
      items[i].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
    // The VARIANT's reference is dropped right after QueryInterface, leaving a as the only
    // reference held.
    VariantClear(&items[i]);
    if (!a) {
      out.push_back(L"<no object>");
      continue;
    }
    IDispatch* parent = nullptr;
    EXPECT_EQ(a->get_accParent(&parent), S_OK);
    // Compared as raw pointers: get_accParent must hand back the container object itself, seen
    // through IDispatch.
    EXPECT_EQ(parent, static_cast<IDispatch*>(container));
    if (parent) parent->Release();
    VARIANT role;
    VariantInit(&role);
    a->get_accRole(I4(CHILDID_SELF), &role);
    const bool hidden = StateOf(a) & STATE_SYSTEM_INVISIBLE;
    out.push_back(std::to_wstring(depth) + L" " + std::to_wstring(role.lVal) + L" " + Name(a) +
                  (hidden ? L" (hidden)" : L""));
    // Recursing before a is released puts each object's descendants right after its own line,
    // depth-first.
    for (const std::wstring& s : ReaderWalk(a, depth + 1)) out.push_back(s);
    a->Release();
  }
  return out;
}

// The object a hit test at the client point answers: a name, "self" for the
// asked object itself, "none" outside it.
std::wstring HitAt(HWND hwnd, IAccessible* acc, int x, int y) {
  POINT pt = {x, y};
  ClientToScreen(hwnd, &pt);
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = acc->accHitTest(pt.x, pt.y, &v);
  // S_FALSE with VT_EMPTY is the "outside" answer; any other failure becomes "error".
  if (hr == S_FALSE && v.vt == VT_EMPTY) return L"none";
  if (hr != S_OK) return L"error";
  // VT_I4 CHILDID_SELF means the point is inside acc but on none of its children.
  if (v.vt == VT_I4 && v.lVal == CHILDID_SELF) return L"self";
  if (v.vt != VT_DISPATCH || !v.pdispVal) return L"bad answer";
  IAccessible* hit = nullptr;
  v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&hit));
  VariantClear(&v);
  std::wstring name = hit ? Name(hit) : L"bad answer";
  if (hit) hit->Release();
  return name;
}

}  // namespace

// Checks the depth-first reading order over two stacked pages, one of them hidden.
TEST(Accessibility, AScreenReadersWalkReachesEveryControlInLayoutOrder) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kPages));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  // Groups have empty names, so their lines end in the space before the name.
  const std::wstring group = std::to_wstring(ROLE_SYSTEM_GROUPING);
  // Hidden page 20 and its button stay in the tree, marked hidden, after page 10. The unnamed
  // footer div is a group at depth 2 between Go and More, which sits at depth 3.
  EXPECT_EQ(ReaderWalk(root), (std::vector<std::wstring>{
                                  L"1 " + group + L" ",
                                  L"2 41 Title",
                                  L"2 43 Go",
                                  L"2 " + group + L" ",
                                  L"3 30 More",
                                  L"1 " + group + L"  (hidden)",
                                  L"2 43 Again (hidden)",
                              }));
  // The other page shown: its button is there, the first page's hidden.
  host.view.SetControlVisible(10, false);
  host.view.SetControlVisible(20, true);
  // Swapping the pages keeps the same seven entries in the same order; only the hidden marks move.
  // Index 2 is Go and index 6 is Again.
  std::vector<std::wstring> after = ReaderWalk(root);
  ASSERT_EQ(after.size(), 7u);
  EXPECT_EQ(after[2], L"2 43 Go (hidden)");
  EXPECT_EQ(after[6], L"2 43 Again");
  // A control shown on its own inside a hidden page is still not on screen.
  host.Find(11)->SetVisible(true);
  IAccessible* title = AccChild(root, -11);
  ASSERT_NE(title, nullptr);
  // The title's own flag is on, but its page 10 is hidden, so it reports INVISIBLE alone.
  EXPECT_EQ(StateOf(title), STATE_SYSTEM_INVISIBLE);
  title->Release();
  root->Release();
}

// Checks hit tests, the focus and their answers after swapping the shown page.
TEST(Accessibility, HitTestFocusAndLocationsFollowTheShownPage) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kPages));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  // Worked points: 140,115 lies in Go at 100,100,80,30. 20,320 falls in the footer div at y 300,
  // then in More at 10,10 within it. 599,399 is the last pixel of the 600 by 400 root, and 600,400
  // is just outside.
  struct {
    int x, y;
    const wchar_t* want;
  } cases[] = {{140, 115, L"Go"},   {20, 15, L"Title"},  {20, 320, L"More"},  // through the nested footer
               {300, 200, L"self"}, {599, 399, L"self"}, {600, 400, L"none"}};
  for (const auto& c : cases) EXPECT_EQ(HitAt(host.Hwnd(), root, c.x, c.y), c.want) << c.x << "," << c.y;
  host.Find(12)->SetEnabled(false);  // still there for a reader, though a click would not reach it
  EXPECT_EQ(HitAt(host.Hwnd(), root, 140, 115), L"Go");
  host.Find(12)->SetEnabled(true);
  IAccessible* go = AccChild(root, -12);
  ASSERT_NE(go, nullptr);
  // On Go's own object, a point in its box answers self, and a point in Title's box answers none.
  EXPECT_EQ(HitAt(host.Hwnd(), go, 140, 115), L"self");
  EXPECT_EQ(HitAt(host.Hwnd(), go, 20, 15), L"none");
  host.view.SetControlVisible(10, false);
  host.view.SetControlVisible(20, true);
  // Again shares Go's box, so after the swap the root answers Again. Go, now hidden, answers none
  // even inside its box.
  EXPECT_EQ(HitAt(host.Hwnd(), root, 140, 115), L"Again");
  EXPECT_EQ(HitAt(host.Hwnd(), go, 140, 115), L"none");

  // The focus: none before Tab, then the first tab stop of the shown page.
  VARIANT focus;
  EXPECT_EQ(root->get_accFocus(&focus), S_FALSE);
  EXPECT_EQ(focus.vt, VT_EMPTY);
  // Tab skips the hidden page's Go and More and focuses Again, the first tab stop of the shown
  // page.
  host.Send(WM_KEYDOWN, VK_TAB, 0);
  ASSERT_EQ(root->get_accFocus(&focus), S_OK);
  ASSERT_EQ(focus.vt, VT_DISPATCH);
  IAccessible* focused = nullptr;
  focus.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&focused));
  VariantClear(&focus);
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(Name(focused), L"Again");
  EXPECT_TRUE(StateOf(focused) & STATE_SYSTEM_FOCUSED);
  focused->Release();
  go->Release();
  root->Release();
}

TEST(Accessibility, LocationsAtTwiceTheDpiAreTwiceAsFar) {
  // Each call sets its DPI for a whole host, finds More (id 13) and returns its location measured
  // from the client area's corner.
  auto locate = [](int percent) {
    skintest::CDpiScope dpi(percent);
    CTestHost host;
    EXPECT_TRUE(host.Open(kPages));
    IAccessible* root = Root(host.Hwnd());
    IAccessible* more = root ? AccChild(root, -13) : nullptr;
    std::vector<long> out(4, -1);
    POINT origin = {0, 0};
    ClientToScreen(host.Hwnd(), &origin);
    if (more) {
      EXPECT_EQ(more->accLocation(&out[0], &out[1], &out[2], &out[3], I4(CHILDID_SELF)), S_OK);
      more->Release();
    }
    out[0] -= origin.x;  // from the client area's corner on the screen
    out[1] -= origin.y;
    if (root) root->Release();
    return out;
  };
  // At 100% the footer's y 300 plus More's 10,10 gives 10,310 and a size of 50 by 20. At 200%
  // every number doubles, giving 20,620,100,40.
  EXPECT_EQ(locate(100), (std::vector<long>{10, 310, 50, 20}));
  EXPECT_EQ(locate(200), (std::vector<long>{20, 620, 100, 40}));
}
