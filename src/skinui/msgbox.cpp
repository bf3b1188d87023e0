/*
 * Runs the skinned message box and its fallback. ShowMsgBox fills a CMsgBox's type, title and text
 * and runs it modally. While the dialog initializes, OnInitDialog writes these into the layout and
 * shows either the confirm button or the yes/no pair. A button command ends the modal loop with
 * that button's id as the answer. ShowNotice uses the system message box instead when the skin is
 * not registered or the skinned box reports it was not shown.
 */
#include "skinui/msgbox.h"

#include "skinui/resdoc.h"

namespace {

// Control ids of layout 501.
enum : int {
  IdTitle = 5001,
  IdMinimize = 5002,
  IdClose = 5003,
  IdText = 5005,
  // The answer buttons' ids are their answers.
  IdYes = MsgBoxYes,
  IdNo = MsgBoxNo,
  IdConfirm = MsgBoxConfirm,
};

const int kIconId = 101;

}  // namespace

bool CMsgBox::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_INITDIALOG:
      OnInitDialog(hwnd);
      result = 0;
      return true;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IdClose:
          // Closing the window counts as a "no", so callers get no separate close answer.
          EndModal(MsgBoxNo);
          return true;
        case IdMinimize:
          ShowWindow(hwnd, SW_SHOWMINIMIZED);
          return true;
        case IdYes:
        case IdNo:
        case IdConfirm:
          // The ids equal the answer codes, so the id itself becomes DoModal's return value.
          EndModal(LOWORD(wParam));
          return true;
      }
      // Other commands fall through to false and are left to the framework.
      break;
  }
  return false;
}

void CMsgBox::OnInitDialog(HWND hwnd) {
  // The style gains WS_MINIMIZEBOX, which the IdMinimize command relies on.
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_MINIMIZEBOX);
  SetWindowTextW(hwnd, GetString(L"apptitle").c_str());
  // A shared icon: the system owns it, nothing to free.
  if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId)))
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  if (!m_strTitle.empty()) View().SetControlText(IdTitle, m_strTitle);
  if (!m_strText.empty()) View().SetControlText(IdText, m_strText);
  // For any other type, the buttons keep the visibility the layout gives them.
  if (m_nType == MsgBoxTypeYesNo || m_nType == MsgBoxTypeConfirm) {
    const bool yesNo = m_nType == MsgBoxTypeYesNo;
    View().SetControlVisible(IdYes, yesNo);
    View().SetControlVisible(IdNo, yesNo);
    View().SetControlVisible(IdConfirm, !yesNo);
  }
}

int ShowMsgBox(HWND owner, int type, const std::wstring& title, const std::wstring& text) {
  CMsgBox box;
  box.m_nType = type;
  box.m_strTitle = title;
  box.m_strText = text;
  return static_cast<int>(box.DoModal(owner));
}

void ShowNotice(const std::wstring& text) {
  const std::wstring title = GetString(L"msgboxtitle");
  // The box's own background stands for the skins it needs.
  if (FindSkin("msgboxbg") && ShowMsgBox(nullptr, MsgBoxTypeConfirm, title, text) != MsgBoxNotShown) return;
  // This is reached both before skins are loaded and when the skinned box fails.
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}
