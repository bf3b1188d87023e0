#pragma once
// The lightweight control every widget derives from: attributes, state,
// painting, hit-testing, default message handling and the notifications it
// sends to its owner window.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skinui/gdiplusinc.h"
#include "skinui/swaccessible.h"
#include "skinui/swobject.h"
#include "skinui/swsurface.h"

class CSWSkin;
class CSWStyle;
class CSWControl;
typedef std::shared_ptr<CSWControl> CSWControlPtr;

// Posted to the owner window to have the dirty rectangles repainted.
constexpr UINT RepaintRequest = 0x103FF;

// WM_CREATE's lParam for a tree made in two steps: first every control but
// those with windows of their own (enough to draw the first image), then
// those. 0 makes all of them at once.
constexpr LPARAM kCreateDrawn = 1;
constexpr LPARAM kCreateWindows = 2;

// Notification codes a control sends to its owner (WM_NOTIFY, wParam 0).
enum : int32_t {
  NotifyRepaint = -98,
  NotifyFocusLost = -97,
  NotifyEditKey = -96,
  NotifyCapture = -95,
  NotifyFocusWanted = -94,
};

// The WM_NOTIFY record: fixed 32-bit fields in both builds. hwndFrom is
// always 0, which tells it from a system control's NMHDR.
struct SWNotify {
  uint32_t hwndFrom;
  uint32_t idFrom;
  int32_t code;
  int32_t left, top, right, bottom;
  uint32_t wParam;  // NotifyEditKey only
  uint32_t lParam;
};
// The record of a WM_NOTIFY lParam when it is ours, else null.
const SWNotify* AsSWNotify(LPARAM lParam);

// Badge drawn over a control.
class CSWRedDot {
 public:
  virtual ~CSWRedDot() = default;

 protected:
  bool HasRedDot = false;
  RECT badge_ = {0, 0, 0, 0};
  CSWSkin* RedDotSkin = nullptr;
  std::wstring RedDotPos;
};

class CSWControl : public CSWRedDot, public CSWObject, public CAccessibleCallbackImpl {
 public:
  CSWControl() = default;
  ~CSWControl() override = default;
  CSWControl(const CSWControl&) = delete;
  CSWControl& operator=(const CSWControl&) = delete;

  virtual void SetOwner(HWND owner) { Owner = owner; }
  virtual void OnDraw(ISWSurface& surface, HRGN clip, bool debug) {}
  virtual bool IsContainer() const { return false; }
  virtual bool HasWindow() const { return false; }
  virtual void SetCaption(const std::wstring& text) { caption = text; }
  virtual std::wstring GetCaption() const { return caption; }
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual RECT GetRect() const { return rect; }
  virtual void SetCheck(bool value) { check = value; }
  virtual bool GetCheck() const { return check; }
  virtual void SetVisible(bool value);
  virtual bool IsVisible() const { return visible; }
  // Visible, and so is every container around it.
  bool IsShown() const;
  virtual void SetEnabled(bool value);
  virtual bool IsEnabled() const { return enabled; }
  virtual bool HasFocus() const { return focused; }
  virtual void SetFocused(bool value);
  // Whether the window draws focus marks: only once its user moved the focus
  // with the keyboard; the root of the tree decides.
  virtual bool ShowsFocusMarks() const { return Parent && Parent->ShowsFocusMarks(); }
  virtual void SetKeyTabStop(bool value) { keytabstop = value; }
  virtual bool GetKeyTabStop() const { return keytabstop; }
  virtual void SetTip(const std::wstring& text) { tip = text; }
  virtual std::wstring GetTip() const { return tip; }
  virtual int32_t HitTest(POINT pt) const;
  virtual bool WantsHandCursor() const { return true; }
  virtual LRESULT Reserved(WPARAM, LPARAM, LPARAM, LPARAM, LPARAM) { return 0; }
  // True when the control handled the message; `result` is its answer then.
  virtual bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // CSWObject: a leaf control is given its element's attribute node.
  bool Load(const boost::property_tree::ptree& attrs) override;
  bool SetAttribute(std::string name, std::string value) override;

  // IAccessibleCallback: the control itself.
  HRESULT get_accParent(IDispatch** parent) override;
  HRESULT get_accChildCount(long* count) override;
  HRESULT get_accChild(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_accName(VARIANT child, BSTR* name) override;
  HRESULT get_accValue(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accDescription(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_accRole(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_accState(VARIANT child, VARIANT* state) override;
  HRESULT get_accHelp(VARIANT, BSTR*) override { return S_OK; }
  HRESULT get_accHelpTopic(BSTR*, VARIANT, long*) override { return S_OK; }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR*) override { return S_OK; }
  HRESULT get_accFocus(VARIANT*) override { return S_OK; }
  HRESULT get_accSelection(VARIANT*) override { return S_OK; }
  HRESULT get_accDefaultAction(VARIANT, BSTR*) override { return S_OK; }
  HRESULT accSelect(long, VARIANT) override { return S_OK; }
  HRESULT accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT accNavigate(long, VARIANT, VARIANT*) override { return S_OK; }
  HRESULT accHitTest(long x, long y, VARIANT* child) override;

  // The skins and styles the control draws with while shown, in drawing
  // order (a container's before its children's); nothing when hidden.
  virtual void ListDrawn(std::vector<const CSWSkin*>* skins, std::vector<const CSWStyle*>* styles) const;
  // Draws the control (and its badge) when visible and inside the clip.
  void Paint(ISWSurface& surface, HRGN clip, bool debug);
  void PaintClipped(ISWSurface& surface, HRGN clip, bool debug);

  int32_t GetId() const { return id; }
  int32_t GetState() const { return State; }
  bool IsCreated() const { return Created; }
  HWND GetOwner() const { return Owner; }
  CSWControl* GetParent() const { return Parent; }
  void SetParent(CSWControl* parent) { Parent = parent; }
  // A control cannot be its own buddy.
  void SetBuddyControl(const CSWControlPtr& buddy);
  CSWControlPtr GetBuddy() const { return Buddy.lock(); }
  CSWSkin* GetSkin() const { return skin; }
  CSWStyle* GetStyle() const { return style; }
  Gdiplus::Rect DrawRect() const;

  // Control-side notifications; nothing when the owner is not a window.
  void SendNotify(int32_t code, bool withRect, uint32_t wParam = 0, uint32_t lParam = 0);
  // A click, as WM_COMMAND with this control's id.
  void SendCommand() const;
  void RaiseWinEvent(DWORD event) const;

 protected:
  // The outline a focused control shows while its window draws focus marks;
  // false for controls that show none. It may stand a little outside the
  // control: a focus change repaints both.
  virtual bool FocusMarkRect(Gdiplus::Rect* out) const { return false; }
  void DrawFocusMark(ISWSurface& surface) const;
  // The control's rectangle joined with its mark's.
  RECT MarkedRect() const;
  // Sets State along this control's Buddy chain, visiting each control once.
  void SetBuddyChainState(int32_t state);

  HWND Owner = nullptr;
  CSWControl* Parent = nullptr;
  // Weak so that two controls naming each other do not keep each other.
  std::weak_ptr<CSWControl> Buddy;
  CSWStyle* style = nullptr;
  CSWSkin* skin = nullptr;
  int32_t id = 0;
  RECT rect = {0, 0, 0, 0};
  int32_t State = 0;
  std::wstring tip;
  std::wstring caption;
  std::wstring pos;
  std::wstring accname;
  bool Created = false;
  bool check = false;
  bool visible = true;
  bool enabled = true;
  bool keytabstop = false;
  bool focused = false;
};

// "%d,%d,%d,%d" scaled one by one: (x, y, x + w, y + h), saturated.
RECT ParsePosRect(const std::string& text);
