#pragma once
// The message box's button sets and answers. Apart from the box itself, so
// that the windows' decisions can ask and be tested without the UI framework.

// Button sets, as the system's MB_OK and MB_YESNO.
enum : int { MsgBoxTypeConfirm = 0, MsgBoxTypeYesNo = 4 };

// Answers of ShowMsgBox: the id of the button pressed, or how it ended
// without one.
enum : int {
  MsgBoxNotShown = 0,  // layout or window could not be made
  MsgBoxClosed = 8,    // closed otherwise (Alt+F4)
  MsgBoxYes = 5006,
  MsgBoxNo = 5007,  // also its close button
  MsgBoxConfirm = 5008,
};
