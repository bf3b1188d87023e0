#pragma once
// The skinned message box of both programs (layout 501): a title, a message,
// and either one confirm button or yes and no.
#include <windows.h>

#include <string>

#include "common/msgboxcodes.h"
#include "skinui/swwindowimpl.h"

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
// its answer (common/msgboxcodes.h).
int ShowMsgBox(HWND owner, int type, const std::wstring& title, const std::wstring& text);

// A notice over the active window, with one confirm button under the title
// "msgboxtitle": the skinned box once the skins are loaded, the system's
// before that or when the skinned one cannot be shown.
void ShowNotice(const std::wstring& text);
