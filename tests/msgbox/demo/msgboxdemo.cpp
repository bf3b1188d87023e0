// Shows one skinned message box, or a gallery of every widget, with the
// installer's resources, for real-input tests and screenshots.
//   msgbox_demo box TYPE [TITLE [TEXT]]   exit code: the box's answer;
//                                         "~id" texts come from the string table
//   msgbox_demo gallery                   exit code 100, plus 1 when the first
//                                         check box was ticked, once the first
//                                         blue button is pressed (8 when closed)
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "skinui/gdiplusstart.h"
#include "skinui/msgbox.h"
#include "skinui/resdoc.h"
#include "skinui/swwidgets.h"

namespace {

// Pins a control's visual state so one picture shows them all.
struct CStatePin : CSWControl {
  static void Set(CSWControl& c, int32_t state) { c.*(&CStatePin::State) = state; }
};

class CGallery : public CSWindowImlp<CGallery> {
 public:
  CGallery() : CSWindowImlp(700) {}
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_COMMAND && LOWORD(wParam) == 11) {
      CSWControlPtr box = FindControlById(View(), 71);
      EndModal(100 + (box && box->GetCheck() ? 1 : 0));
      return true;
    }
    if (msg != WM_INITDIALOG) return false;
    SetWindowTextW(hwnd, L"gallery");
    // Rows of four: normal, hover (1), pushed (2), disabled (4); pairs of
    // normal and hover.
    const int states[][2] = {{12, 1}, {13, 2}, {14, 4}, {22, 1}, {23, 2}, {24, 4}, {32, 1},
                             {33, 2}, {34, 4}, {42, 1}, {44, 1}, {52, 1}, {72, 1}, {74, 1}};
    for (const auto& s : states)
      if (CSWControlPtr c = FindControlById(View(), s[0])) CStatePin::Set(*c, s[1]);
    View().InvalidateControl(FindControlById(View(), 1000));
    View().PostRepaint();
    result = 0;
    return true;
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  OleInitialize(nullptr);
  int answer = 0;
  {
    CSWGdiplusStart gdiplus;
    LoadStringTable();
    LoadSkins();
    LoadStyles();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring mode = argc > 1 ? argv[1] : L"box";
    if (mode == L"gallery") {
      CGallery gallery;
      answer = static_cast<int>(gallery.DoModal(nullptr));
    } else {
      int type = argc > 2 ? _wtoi(argv[2]) : MsgBoxTypeYesNo;
      answer = ShowMsgBox(nullptr, type, ResolveStringRef(argc > 3 ? argv[3] : L""),
                          ResolveStringRef(argc > 4 ? argv[4] : L""));
    }
    LocalFree(argv);
  }
  OleUninitialize();
  return answer;
}
