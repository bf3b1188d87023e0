#pragma once
// The uninstaller removes itself through a batch file in the install root
// that retries deleting the program until its process has ended.
#include <string>

// The batch text for a program file name, in the system ANSI code page.
std::string SelfDeleteBatchText(const std::wstring& programFileName);

// Writes folder\deleteSelf.bat for `programPath` (which lies in `folder`) and
// starts it hidden. False, with an ERROR line, when the batch file cannot be
// written.
bool WriteAndStartSelfDelete(const std::wstring& programPath);

// The same for the running program.
void DeleteSelf();
