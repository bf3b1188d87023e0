#include <gtest/gtest.h>

#include <oleacc.h>

#include "skinui/testhost.h"
#include "support/accutil.h"

using testutil::AccChild;
using testutil::I4;

namespace {

const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<button id='1106' caption='Uninstall now' pos='20,300,100,30'/>"
    "<checkbox id='5' caption='cap' tip='tip' keytabstop='true' check='true' pos='0,0,10,10'/>"
    "<div id='6' pos='0,50,100,100'><text id='7' caption='cap' accname='acc' visible='false' pos='0,0,10,10'/></div>"
    "</view></window>";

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

LONG StateOf(IAccessible* acc) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(acc->get_accState(I4(CHILDID_SELF), &v), S_OK);
  return v.lVal;
}

}  // namespace

TEST(Accessibility, RootChildrenNamesRolesStatesLocations) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* again = Root(host.Hwnd());
  ASSERT_NE(again, nullptr);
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
  long count = -1;
  EXPECT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);

  IAccessible* button = AccChild(root, -1106);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Name(button), L"Uninstall now");
  EXPECT_EQ(StateOf(button), STATE_SYSTEM_FOCUSABLE);
  long l = 0, t = 0, w = 0, h = 0;
  EXPECT_EQ(button->accLocation(&l, &t, &w, &h, I4(CHILDID_SELF)), S_OK);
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

  IAccessible* check = AccChild(root, -5);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(Name(check), L"tip");  // tip before caption
  EXPECT_EQ(StateOf(check), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED);
  host.Mouse(WM_LBUTTONDOWN, 5, 5);  // takes the focus (a click would also toggle it)
  EXPECT_EQ(StateOf(check), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSED);
  VARIANT end;
  EXPECT_EQ(check->accNavigate(NAVDIR_FIRSTCHILD, I4(-5), &end), S_FALSE);

  IAccessible* hidden = AccChild(root, -7);  // nested in a div
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(Name(hidden), L"acc");
  EXPECT_EQ(StateOf(hidden), STATE_SYSTEM_INVISIBLE);

  IDispatch* disp = nullptr;
  EXPECT_EQ(root->get_accChild(I4(1), &disp), E_NOTIMPL);
  EXPECT_EQ(root->get_accChild(I4(0), &disp), E_INVALIDARG);
  EXPECT_EQ(root->get_accChild(I4(-9999), &disp), E_FAIL);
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
  EXPECT_EQ(button->get_accName(I4(CHILDID_SELF), nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accName(I4(3), &b), E_INVALIDARG);  // no such simple element
  EXPECT_EQ(button->get_accState(I4(-1), &v), E_INVALIDARG);
  EXPECT_EQ(button->accLocation(&l, &t, &w, nullptr, I4(CHILDID_SELF)), E_INVALIDARG);
  EXPECT_EQ(button->get_accParent(nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accChildCount(nullptr), E_INVALIDARG);
  EXPECT_EQ(button->get_accFocus(nullptr), E_INVALIDARG);

  IEnumVARIANT* en = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en)), S_OK);
  VARIANT items[2];
  ULONG fetched = 9;
  EXPECT_EQ(en->Next(1, items, nullptr), S_OK);  // one item needs no count
  EXPECT_EQ(en->Next(2, items, nullptr), E_INVALIDARG);
  EXPECT_EQ(en->Next(2, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(en->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(en->Next(2, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(en->Reset(), S_OK);
  EXPECT_EQ(en->Skip(1), S_OK);
  EXPECT_EQ(en->Skip(0xFFFFFFFFu), E_INVALIDARG);  // would overflow the cursor
  EXPECT_EQ(en->Skip(10), S_FALSE);
  IEnumVARIANT* clone = nullptr;
  EXPECT_EQ(en->Clone(nullptr), E_INVALIDARG);
  EXPECT_EQ(en->Clone(&clone), S_OK);
  clone->Release();
  en->Release();
  button->Release();
  root->Release();
}

TEST(Accessibility, DefaultActionTogglesACheckBoxAndDisabledIsUnavailable) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* box = AccChild(root, -5);
  IAccessible* button = AccChild(root, -1106);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(box->accDoDefaultAction(I4(1)), E_INVALIDARG);
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_OK);
  EXPECT_FALSE(StateOf(box) & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(host.commands, std::vector<int>{5});  // the owner hears it as a click
  EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_OK);
  EXPECT_TRUE(StateOf(box) & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(button->accDoDefaultAction(I4(CHILDID_SELF)), E_NOTIMPL);
  EXPECT_EQ(host.commands.size(), 2u);
  host.Find(1106)->SetEnabled(false);  // a disabled control says so
  EXPECT_EQ(StateOf(button), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE);
  box->Release();
  button->Release();
  root->Release();
}

TEST(Accessibility, DestroyedWindowDisconnectsEveryObject) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  IAccessible* root = Root(host.Hwnd());
  ASSERT_NE(root, nullptr);
  IAccessible* nested = AccChild(root, -7);
  ASSERT_NE(nested, nullptr);
  // A client reference that outlives the tree keeps the control object too.
  CSWControlPtr keep = host.Find(7);
  EXPECT_NE(AnswerGetObject(host.view, 0, OBJID_WINDOW), 0);
  host.Destroy();
  BSTR b = nullptr;
  long count = 0;
  EXPECT_EQ(nested->get_accName(I4(CHILDID_SELF), &b), RPC_E_DISCONNECTED);
  EXPECT_EQ(root->get_accChildCount(&count), RPC_E_DISCONNECTED);
  EXPECT_EQ(nested->AddRef(), 2u);  // reference counting still works
  EXPECT_EQ(nested->Release(), 1u);
  nested->Release();
  root->Release();
}
