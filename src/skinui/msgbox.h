#pragma once
// The skinned message box of both programs (layout 501): a title, a message,
// and either one confirm button or yes and no.
#include <windows.h>

#include <string>

#include "skinui/swwindowimpl.h"

// Answers of ShowMsgBox.
enum : int {
  MsgBoxNotShown = 0,   // layout or window could not be made
  MsgBoxClosed = 8,     // closed otherwise (Alt+F4)
  MsgBoxYes = 5006,
  MsgBoxNo = 5007,      // also its close button
  MsgBoxConfirm = 5008,
};

// Button sets, as the system's MB_OK and MB_YESNO.
enum : int { MsgBoxTypeConfirm = 0, MsgBoxTypeYesNo = 4 };

class CMsgBox : public CSWindowImlp<CMsgBox> {
 public:
  static const int kLayoutId = 501;
  explicit CMsgBox(int layoutId = kLayoutId) : CSWindowImlp(layoutId) {}

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  std::wstring m_strTitle;  // empty keeps the layout's title
  std::wstring m_strText;   // empty keeps the layout's message
  int m_nType = MsgBoxTypeConfirm;

 private:
  void OnInitDialog(HWND hwnd);
};

// Shows a box modally over `owner` (null: the active window) and returns
// its answer (the enum above).
int ShowMsgBox(HWND owner, int type, const std::wstring& title, const std::wstring& text);
