#pragma once
// The bridge from drawn controls to Active Accessibility: a COM server per
// control that checks arguments and forwards to the control's callback.
#include <windows.h>
#include <oleacc.h>

class IAccServer {
 public:
  virtual void Release() = 0;
  virtual void SetValid(int valid) = 0;
  // Adds a reference; nothing when out is null.
  virtual void GetAccessible(IAccessible** out) = 0;
  virtual ~IAccServer() = default;
};

// What a control answers; the server has checked the arguments already.
class IAccessibleCallback {
 public:
  virtual HRESULT get_accParent(IDispatch** parent) = 0;
  virtual HRESULT get_accChildCount(long* count) = 0;
  virtual HRESULT get_accChild(VARIANT child, IDispatch** out) = 0;
  virtual HRESULT get_accName(VARIANT child, BSTR* name) = 0;
  virtual HRESULT get_accValue(VARIANT child, BSTR* value) = 0;
  virtual HRESULT get_accDescription(VARIANT child, BSTR* text) = 0;
  virtual HRESULT get_accRole(VARIANT child, VARIANT* role) = 0;
  virtual HRESULT get_accState(VARIANT child, VARIANT* state) = 0;
  virtual HRESULT get_accHelp(VARIANT child, BSTR* help) = 0;
  virtual HRESULT get_accHelpTopic(BSTR* file, VARIANT child, long* topic) = 0;
  virtual HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
  virtual HRESULT get_accFocus(VARIANT* child) = 0;
  virtual HRESULT get_accSelection(VARIANT* children) = 0;
  virtual HRESULT get_accDefaultAction(VARIANT child, BSTR* action) = 0;
  virtual HRESULT accSelect(long flags, VARIANT child) = 0;
  virtual HRESULT accLocation(long* left, long* top, long* width, long* height, VARIANT child) = 0;
  virtual HRESULT accNavigate(long dir, VARIANT start, VARIANT* end) = 0;
  virtual HRESULT accHitTest(long x, long y, VARIANT* child) = 0;
  virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT GetAccServer(IAccServer** out) = 0;
  virtual HRESULT SetAccServer(IAccServer* server) = 0;
  virtual HRESULT GetAccessible(IAccessible** out) = 0;
  virtual int ReservedCallback() { return 0; }
  // What a screen reader's "do it" runs (the check box toggles).
  virtual HRESULT accDoDefaultAction(VARIANT child) { return E_NOTIMPL; }
  // Where the enumeration stands (children handed out or skipped so far);
  // a clone starts there.
  virtual int EnumCursor() const { return 0; }
  virtual ~IAccessibleCallback() = default;
};

// The enumeration and the server ownership every control shares.
class CAccessibleCallbackImpl : public IAccessibleCallback {
 public:
  ~CAccessibleCallbackImpl() override;
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT GetAccServer(IAccServer** out) override;
  HRESULT SetAccServer(IAccServer* server) override;
  HRESULT GetAccessible(IAccessible** out) override;
  int EnumCursor() const override { return cursor_; }
  // Makes the server answer RPC_E_DISCONNECTED and drops this side's reference.
  void DisconnectAccServer();

 protected:
  int cursor_ = 0;
  IAccServer* server_ = nullptr;
};

// A new server for the callback with one reference (the caller's).
IAccServer* CreateAccServer(IAccessibleCallback* callback);

// The WM_GETOBJECT answer of a window whose root callback is `root`: false
// for object ids other than the client's, which the system answers.
bool AnswerGetObject(IAccessibleCallback& root, WPARAM wParam, LPARAM lParam, LRESULT& result);
