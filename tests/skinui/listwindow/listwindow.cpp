// A skinned window with a 200-item list, for the real-input test: it writes
// the list's scroll position to the file named on its command line whenever
// it changes, with the wheel step and the DPI factor.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "skinui/dpiscale.h"
#include "skinui/gdiplusstart.h"
#include "skinui/resdoc.h"
#include "skinui/swlist.h"
#include "skinui/swwindowimpl.h"

namespace {

const int kListId = 40;

class CRows : public ISWItemSource {
 public:
  int GetItemCount() override { return 200; }
  void DrawItem(ISWSurface& surface, CSWStyle*, int index, int left, int top, int right, int bottom, bool hot,
                bool pressed) override {
    const Gdiplus::ARGB fill = pressed ? 0xFFD6E4FD : hot ? 0xFFEAF1FE : index % 2 ? 0xFFF7F9FC : 0xFFFFFFFF;
    surface.FillRect(Gdiplus::Rect(left, top, right - left, bottom - top), fill);
    // A bar of its own per row instead of a text: no font is needed.
    const int pad = ScaleByDpi(10), w = (right - left - 2 * pad) * (20 + index % 7 * 10) / 100;
    surface.FillRect(Gdiplus::Rect(left + pad, top + (bottom - top) / 2 - ScaleByDpi(3), w, ScaleByDpi(6)), 0xFFB8CCF5);
  }
  int OnItemMouse(UINT, int, int, int) override { return 0; }
  int GetTotalHeight() override { return 200 * ScaleByDpi(24); }
  int GetItemHeight(int) override { return ScaleByDpi(24); }
};

class CListWindow : public CSWindowImlp<CListWindow> {
 public:
  explicit CListWindow(std::wstring stateFile) : CSWindowImlp(500), stateFile_(std::move(stateFile)) {}

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    switch (msg) {
      case WM_CREATE:
        // Before the tree sees WM_CREATE: the list measures its items there.
        list_ = std::dynamic_pointer_cast<CSWList>(FindControlById(View(), kListId));
        if (list_) list_->SetItemSource(std::make_shared<CRows>());
        break;
      case WM_INITDIALOG:
        SetWindowTextW(hwnd, L"TarrowListWindow");
        Write();
        break;
      case RepaintRequest:
        Write();
        break;
    }
    return false;
  }

 private:
  void Write() {
    const int pos = list_ ? list_->Scrollbar().GetPosition() : -1;
    if (pos == written_) return;
    written_ = pos;
    // Whole lines only: the test reads the file while this runs.
    const std::wstring tmp = stateFile_ + L".tmp";
    if (FILE* f = _wfopen(tmp.c_str(), L"w")) {
      std::fprintf(f, "position %d step %d dpi %d\n", pos, list_ ? list_->Scrollbar().GetWheelStep() : 0,
                   GetDpiScale().Percent);
      std::fclose(f);
      MoveFileExW(tmp.c_str(), stateFile_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }

  std::wstring stateFile_;
  std::shared_ptr<CSWList> list_;
  int written_ = -2;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  SetProcessDPIAware();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  const std::wstring stateFile = argv[1];
  LocalFree(argv);
  OleInitialize(nullptr);
  int rc = 1;
  {
    CSWGdiplusStart gdiplus;
    if (gdiplus.Ok() && LoadSkins()) {
      CListWindow window(stateFile);
      rc = window.DoModal(nullptr) ? 0 : 1;
    }
  }
  OleUninitialize();
  return rc;
}
