/*
 * Bridges drawn controls to Active Accessibility. Each control gets an AccServer, a COM object
 * implementing IAccessible and IEnumVARIANT. It checks the arguments and forwards to the control's
 * IAccessibleCallback. The control reaches it only through its IAccServer face. CreateAccServer's
 * single reference is held by the callback in server_, while clients get added references through
 * GetAccessible or AnswerGetObject. DisconnectAccServer clears valid_, so all calls except the
 * IUnknown ones answer RPC_E_DISCONNECTED, and it drops the control's reference; the last client
 * Release deletes the object. Child enumeration goes through NextChildren and SkipChildren, driven
 * by the callback's cursor_ or by a ChildEnum clone's own cursor.
 */
#include "skinui/swaccessible.h"

#include <climits>

namespace {

bool IsI4(const VARIANT& v) { return v.vt == VT_I4; }
// The controls have no simple elements: only the object itself is described.
bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }

// The children after `cursor`, as objects, through `source`'s child count and
// child by identifier (a control's callback, or its server for a clone).
template <class Source>
HRESULT NextChildren(Source& source, int& cursor, ULONG count, VARIANT* items, ULONG* fetched) {
  // cursor is the id of the last child handed out or skipped; child ids run 1..n. Example: n=3,
  // cursor=1, count=5 hands out ids 2 and 3, sets fetched to 2 and returns S_FALSE.
  if (fetched) *fetched = 0;
  if (!items) return E_INVALIDARG;
  // Every requested slot starts VT_EMPTY, so slots left unfilled are still valid variants.
  for (ULONG i = 0; i < count; ++i) VariantInit(&items[i]);
  long n = 0;
  HRESULT hr = source.get_accChildCount(&n);
  // If the count fails, the error passes through with nothing fetched, for example
  // RPC_E_DISCONNECTED from a disconnected server.
  if (FAILED(hr)) return hr;
  ULONG filled = 0;
  while (filled < count && cursor < n) {
    // The cursor moves past a child even when that child is left out, so it is not asked for
    // again.
    ++cursor;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = cursor;
    IDispatch* child = nullptr;
    // A child that cannot be had is left out rather than handed out empty.
    if (FAILED(source.get_accChild(id, &child)) || !child) continue;
    items[filled].vt = VT_DISPATCH;
    items[filled].pdispVal = child;
    ++filled;
  }
  if (fetched) *fetched = filled;
  return filled < count ? S_FALSE : S_OK;
}

template <class Source>
HRESULT SkipChildren(Source& source, int& cursor, ULONG count) {
  long n = 0;
  source.get_accChildCount(&n);
  // A count that would overflow the int cursor is rejected, and the cursor does not move.
  if (count > static_cast<ULONG>(INT_MAX - cursor)) return E_INVALIDARG;
  cursor += static_cast<int>(count);
  // The cursor is clamped to the child count: n=3, cursor=2, count=5 leaves the cursor at 3 and
  // returns S_FALSE.
  if (cursor > n) {
    cursor = static_cast<int>(n);
    return S_FALSE;
  }
  return S_OK;
}

// A copy of a control's enumeration with a cursor of its own, so a client
// walking it does not move the original. It reads the children through the
// control's server, which answers RPC_E_DISCONNECTED once the control is gone.
class ChildEnum : public IEnumVARIANT {
 public:
  // The clone holds a reference to the server, released in the destructor, so the server outlives
  // every clone.
  ChildEnum(IAccessible* server, int cursor) : server_(server), cursor_(cursor) { server_->AddRef(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    // The same argument rule as AccServer::Next: a null fetched pointer is accepted only for a
    // single item.
    if (!items || (!fetched && count != 1)) return E_INVALIDARG;
    // Going through the server rather than the callback means a clone sees the disconnect as an
    // error and never touches a destroyed control.
    return NextChildren(*server_, cursor_, count, items, fetched);
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return SkipChildren(*server_, cursor_, count); }
  HRESULT STDMETHODCALLTYPE Reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    if (!out) return E_INVALIDARG;
    *out = new ChildEnum(server_, cursor_);
    return S_OK;
  }

 private:
  virtual ~ChildEnum() { server_->Release(); }

  IAccessible* server_;
  int cursor_;
  // The creator's reference; Release deletes the object at zero.
  ULONG refs_ = 1;
};

class AccServer : public IAccessible, public IEnumVARIANT {
 public:
  // The initial count of 1 belongs to whoever receives Face() from CreateAccServer.
  explicit AccServer(IAccessibleCallback* callback) : face_(this), callback_(callback) {}

  // The private face; its Release is the COM one.
  class ServerFace : public IAccServer {
   public:
    explicit ServerFace(AccServer* outer) : outer_(outer) {}
    // The face has no count of its own: releasing it releases the COM object, so the face and
    // IAccessible share one lifetime.
    void Release() override { static_cast<IAccessible*>(outer_)->Release(); }
    // Once this is false, every IAccessible and IEnumVARIANT call returns RPC_E_DISCONNECTED, but
    // IUnknown calls keep working.
    void SetValid(int valid) override { outer_->valid_ = valid != 0; }
    void GetAccessible(IAccessible** out) override {
      if (!out) return;
      // The added reference belongs to the caller, who must Release the IAccessible.
      outer_->AddRef();
      *out = static_cast<IAccessible*>(outer_);
    }

   private:
    AccServer* outer_;
  };
  IAccServer* Face() { return &face_; }

  // IUnknown: works connected or not, so clients can always let go.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    // IUnknown and IDispatch both map to the IAccessible base, so the object's identity pointer is
    // the same whichever interface is queried.
    if (iid == IID_IUnknown || iid == IID_IAccessible || iid == IID_IDispatch) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

// An early return placed at the top of each forwarded method; callback_ is touched only while the
// server is connected.
#define ACC_CONNECTED() \
  if (!valid_) return RPC_E_DISCONNECTED

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return callback_ ? callback_->get_accParent(out) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    *out = 0;
    // With no callback, the control reports zero children and success.
    return callback_ ? callback_->get_accChildCount(out) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    ACC_CONNECTED();
    if (!IsI4(child) || !out) return E_INVALIDARG;
    *out = nullptr;
    // With no callback, the child id has no object, so the answer is S_FALSE with a null out.
    return callback_ ? callback_->get_accChild(child, out) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, &IAccessibleCallback::get_accName);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return Text(child, out, &IAccessibleCallback::get_accValue);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return Text(child, out, &IAccessibleCallback::get_accDescription);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return Text(child, out, &IAccessibleCallback::get_accHelp);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return Text(child, out, &IAccessibleCallback::get_accKeyboardShortcut);
  }
  // Only CHILDID_SELF is accepted, because the controls describe no simple elements.
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    ACC_CONNECTED();
    if (!out || !IsSelf(child)) return E_INVALIDARG;
    *out = nullptr;
    return callback_ ? callback_->get_accDefaultAction(child, out) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    return Var(child, out, &IAccessibleCallback::get_accRole);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    return Var(child, out, &IAccessibleCallback::get_accState);
  }
  // Answered here without asking the callback, so every control reports no help topic.
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long*) override {
    ACC_CONNECTED();
    if (file) *file = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    return callback_ ? callback_->get_accFocus(out) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    return callback_ ? callback_->get_accSelection(out) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    ACC_CONNECTED();
    if (!IsSelf(child)) return E_INVALIDARG;
    return callback_ ? callback_->accSelect(flags, child) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* l, long* t, long* w, long* h, VARIANT child) override {
    ACC_CONNECTED();
    if (!l || !t || !w || !h || !IsSelf(child)) return E_INVALIDARG;
    *l = *t = *w = *h = 0;
    return callback_ ? callback_->accLocation(l, t, w, h, child) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* end) override {
    ACC_CONNECTED();
    if (!end || !IsI4(start)) return E_INVALIDARG;
    VariantInit(end);
    // Simple elements have no children, so first-child or last-child navigation from anything but
    // the object itself ends at once, with end left empty.
    if ((dir == NAVDIR_FIRSTCHILD || dir == NAVDIR_LASTCHILD) && start.lVal != CHILDID_SELF) return S_FALSE;
    return callback_ ? callback_->accNavigate(dir, start, end) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    return callback_ ? callback_->accHitTest(x, y, out) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    ACC_CONNECTED();
    if (!IsSelf(child)) return E_INVALIDARG;
    return callback_ ? callback_->accDoDefaultAction(child) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override {
    ACC_CONNECTED();
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override {
    ACC_CONNECTED();
    return E_NOTIMPL;
  }

  // IEnumVARIANT
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    ACC_CONNECTED();
    // A null fetched count is allowed only when one item is asked for.
    if (!items || (!fetched && count != 1)) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    ULONG local = 0;
    // The callback always gets a non-null fetched pointer, even when the client passed none for a
    // single item.
    return callback_ ? callback_->Next(count, items, fetched ? fetched : &local) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    ACC_CONNECTED();
    return callback_ ? callback_->Skip(count) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    ACC_CONNECTED();
    return callback_ ? callback_->Reset() : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    ACC_CONNECTED();
    if (!out) return E_INVALIDARG;
    *out = new ChildEnum(static_cast<IAccessible*>(this), callback_ ? callback_->EnumCursor() : 0);
    return S_OK;
  }
#undef ACC_CONNECTED

 private:
  // The destructor is private, so deletion happens only through Release reaching zero.
  virtual ~AccServer() = default;

  // Shared checks for the text getters: connected, a non-null out and CHILDID_SELF; the BSTR is
  // nulled before forwarding.
  HRESULT Text(const VARIANT& child, BSTR* out, HRESULT (IAccessibleCallback::*call)(VARIANT, BSTR*)) {
    if (!valid_) return RPC_E_DISCONNECTED;
    if (!out || !IsSelf(child)) return E_INVALIDARG;
    *out = nullptr;
    return callback_ ? (callback_->*call)(child, out) : E_FAIL;
  }
  HRESULT Var(const VARIANT& child, VARIANT* out, HRESULT (IAccessibleCallback::*call)(VARIANT, VARIANT*)) {
    if (!valid_) return RPC_E_DISCONNECTED;
    if (!out || !IsSelf(child)) return E_INVALIDARG;
    VariantInit(out);
    return callback_ ? (callback_->*call)(child, out) : E_FAIL;
  }

  ServerFace face_;
  ULONG refs_ = 1;
  IAccessibleCallback* callback_;
  bool valid_ = true;
};

}  // namespace

// The new object's single reference is handed to the caller through the face.
IAccServer* CreateAccServer(IAccessibleCallback* callback) { return (new AccServer(callback))->Face(); }

// Disconnecting here stops the server from calling into this callback after it is destroyed, even
// while clients still hold the server.
CAccessibleCallbackImpl::~CAccessibleCallbackImpl() { DisconnectAccServer(); }

void CAccessibleCallbackImpl::DisconnectAccServer() {
  if (!server_) return;
  IAccServer* s = server_;
  // server_ is cleared before the release, which may delete the server when no client holds it.
  server_ = nullptr;
  s->SetValid(0);
  s->Release();
}

HRESULT CAccessibleCallbackImpl::Next(ULONG count, VARIANT* items, ULONG* fetched) {
  // The callback passes itself as source, so the counts and children come from the control's own
  // overrides.
  return NextChildren(*this, cursor_, count, items, fetched);
}

HRESULT CAccessibleCallbackImpl::Skip(ULONG count) { return SkipChildren(*this, cursor_, count); }

HRESULT CAccessibleCallbackImpl::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT CAccessibleCallbackImpl::GetAccServer(IAccServer** out) {
  if (!out) return E_FAIL;
  *out = server_;
  return S_OK;
}

HRESULT CAccessibleCallbackImpl::SetAccServer(IAccServer* server) {
  server_ = server;
  return S_OK;
}

HRESULT CAccessibleCallbackImpl::GetAccessible(IAccessible** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // The server is created lazily; this callback keeps the creation reference, and GetAccessible
  // adds the caller's.
  if (!server_) server_ = CreateAccServer(this);
  server_->GetAccessible(out);
  return *out ? S_OK : E_FAIL;
}

bool AnswerGetObject(IAccessibleCallback& root, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Any other object id returns false, leaving it to default handling.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return false;
  // The preset E_FAIL is what the window system gets if no IAccessible can be had.
  result = static_cast<LRESULT>(E_FAIL);
  IAccServer* server = nullptr;
  root.GetAccServer(&server);
  if (!server) {
    server = CreateAccServer(&root);
    // The root takes over the creation reference, as GetAccessible does.
    root.SetAccServer(server);
  }
  IAccessible* acc = nullptr;
  server->GetAccessible(&acc);
  if (!acc) return true;
  // LresultFromObject takes its own reference, so the local one is released right after.
  result = LresultFromObject(IID_IAccessible, wParam, acc);
  acc->Release();
  return true;
}
