#pragma once
// Helpers for tests that reach a window's controls through IAccessible.
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace testutil {

// A child id as the IAccessible calls take it.
inline VARIANT I4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

// The object of `child` below `root`, null when there is none; the caller
// releases it.
inline IAccessible* AccChild(IAccessible* root, LONG child) {
  IDispatch* disp = nullptr;
  if (root->get_accChild(I4(child), &disp) != S_OK || !disp) return nullptr;
  IAccessible* acc = nullptr;
  disp->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&acc));
  disp->Release();
  return acc;
}

// The text of a string the callee allocated, which is freed.
inline std::wstring TakeBstr(BSTR b) {
  std::wstring s(b, SysStringLen(b));
  SysFreeString(b);
  return s;
}

}  // namespace testutil
