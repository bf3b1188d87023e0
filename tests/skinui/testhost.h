/*
 * Runs a CSWView inside a hidden popup window so tests can drive it with direct messages. Open
 * loads the layout, creates the window, gives the view its handle and sends WM_CREATE through it.
 * Send calls the view's ProcessMessage directly, while what the controls send to the owner window
 * lands in HandleMessage and is recorded in public fields that tests read and reset. Pump
 * dispatches queued messages so posted repaint requests get counted.
 */
#pragma once
// A hidden owner window for a view: forwards what a skinned host forwards
// and records what the controls send it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skinui/swaccessible.h"
#include "skinui/swlayout.h"
#include "skinui/swview.h"
#include "skinui/swwindow.h"

class CTestHost : public CSWWindowBase {
 public:
  ~CTestHost() override { Destroy(); }
  bool Open(const std::string& layout) {
    if (!LoadLayoutXml(layout, view, nullptr)) return false;
    RECT rc = {100, 100, 700, 500};
    if (!Create(nullptr, WS_POPUP, 0, rc)) {
      ADD_FAILURE() << "CreateWindowEx: " << GetLastError();
      return false;
    }
    // The owner is set before WM_CREATE so controls created by it can already reach the window.
    view.SetOwner(Hwnd());
    Send(WM_CREATE, 0, 0);
    return true;
  }
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    view.ProcessMessage(Hwnd(), msg, wParam, lParam, r);
    return r;
  }
  void Mouse(UINT msg, int x, int y) { Send(msg, 0, MAKELPARAM(x, y)); }
  void Click(int x, int y) {
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
  // Delivers posted messages; returns how many RepaintRequests came.
  int Pump() {
    int before = repaints;
    MSG m;
    while (PeekMessageW(&m, Hwnd(), 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return repaints - before;
  }
  CSWControlPtr Find(int id) { return FindControlById(view, id); }

  CSWView view;
  std::vector<int> commands;
  std::vector<SWNotify> notifies;
  int repaints = 0;
  int drags = 0;
  std::function<void(int)> onCommand;

 protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (msg) {
      case WM_COMMAND:
        commands.push_back(LOWORD(wParam));
        if (onCommand) onCommand(LOWORD(wParam));
        return true;
      case WM_NOTIFY:
        // Records only what AsSWNotify accepts, then hands every WM_NOTIFY back to the view.
        if (const SWNotify* n = AsSWNotify(lParam)) notifies.push_back(*n);
        result = Send(msg, wParam, lParam);
        return true;
      case RepaintRequest:
        ++repaints;
        // As a host does: the view may post again.
        if (wParam == kPostedRepaint) view.PostedRepaintTaken();
        return true;
      case WM_SYSCOMMAND:
        if (wParam == 0xF012) {
          ++drags;
          return true;
        }
        return false;
      case WM_GETOBJECT:
        // Accessibility queries are answered from the view's controls.
        return AnswerGetObject(view, wParam, lParam, result);
      case WM_DESTROY:
        Send(WM_DESTROY, 0, 0);
        return true;
    }
    return false;
  }
};
