/*
 * Formats the uninstall entry's size and date macros and stores both in the shared macro table.
 */
#include "libinstall/entrymacros.h"

#include <cwchar>

#include "libinstall/installstrategy.h"

// Adding 1023 before dividing rounds up: 1 byte gives 1, 1024 bytes give 1, 1025 bytes give 2.
std::wstring InstallSizeKB(uint64_t bytes) { return std::to_wstring((bytes + 1023) / 1024); }

std::wstring InstallDate(const SYSTEMTIME& day) {
  wchar_t text[16];
  swprintf(text, 16, L"%04u%02u%02u", day.wYear, day.wMonth, day.wDay);
  return text;
}

void SetEntryMacros(uint64_t unpackedBytes) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  GetMacroMap()[kMacroInstallSizeKB] = InstallSizeKB(unpackedBytes);
  GetMacroMap()[kMacroInstallDate] = InstallDate(today);
}
