#pragma once
// The macros an uninstall entry needs besides the folder and the version.
#include <windows.h>

#include <cstdint>
#include <string>

// "$INSTALLSIZEKB": bytes as whole KB, rounded up.
std::wstring InstallSizeKB(uint64_t bytes);
// "$INSTALLDATE": yyyymmdd.
std::wstring InstallDate(const SYSTEMTIME& day);

// Fills both in the macro table: the size from `unpackedBytes`, today's date.
void SetEntryMacros(uint64_t unpackedBytes);
