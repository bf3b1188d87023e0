#pragma once
// The uninstaller removes itself through a batch file in the install root
// that retries deleting the program until its process has ended, for a
// bounded number of tries.
#include <string>

// About a minute of tries, one a second.
constexpr int kSelfDeleteTries = 60;

// The batch text for a program file name, in the system ANSI code page.
std::string SelfDeleteBatchText(const std::wstring& programFileName, int tries = kSelfDeleteTries);

// Writes folder\deleteSelf.bat for `programPath` (which lies in `folder`) and
// starts it hidden. False, with an ERROR line, when the batch file cannot be
// written.
bool WriteAndStartSelfDelete(const std::wstring& programPath, int tries = kSelfDeleteTries);

// The same for the running program.
void DeleteSelf();
