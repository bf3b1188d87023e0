#include "libinstall/installedversion.h"

#include <windows.h>

#include "common/installpaths.h"
#include "common/log.h"
#include "common/utilfunc.h"

std::wstring ReadInstalledVersion(const std::wstring& root) {
  wchar_t buf[32] = {};
  GetPrivateProfileStringW(L"Common", L"Version", L"", buf, 32, (root + L"Corvo.ini").c_str());
  std::wstring version = buf;
  // The version names a folder below the root: anything else must not lead
  // a path out of it.
  if (!version.empty() && !UtilFunc::IsSafeFolderName(version)) {
    TLOG_ERROR << "版本号无效,忽略:" << UtilFunc::LogText(version);
    return std::wstring();
  }
  return version;
}
