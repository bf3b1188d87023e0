/*
 * Works out where an install goes and whether a chosen folder can hold one. GetDefaultInstallPath
 * and SilentInstallRoot both start from AppPathsFolder, which reads the previous install's folder
 * from the registry, and fall back to ProgramFilesInstallRoot; the silent variant also demands a
 * Corvo.ini in that folder. UsableInstallFolder only vets a folder the user named.
 */
#include "installer/installfolder.h"

#include <windows.h>

#include <algorithm>

#include "common/handles.h"
#include "common/installpaths.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"

const wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Corvo.exe";

std::wstring ProgramFilesInstallRoot() {
  // The 32-bit program-files folder, whichever build runs.
  std::wstring root = UtilFunc::GetSpecialFolder(UtilFunc::SpecialFolder::ProgramFilesX86);
  UtilFunc::EnsureTrailingBackslash(root);
  return root + GetString(L"app_dir_name");
}

namespace {

// The previous install's folder, or empty.
std::wstring AppPathsFolder(const wchar_t* appPathsKey) {
  UtilFunc::CRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, appPathsKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.receive()) !=
      ERROR_SUCCESS)
    return std::wstring();
  wchar_t buf[MAX_PATH] = {};
  DWORD type = 0;
  DWORD size = sizeof(buf);
  if (RegQueryValueExW(key.get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
    return std::wstring();
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
  // The size is in bytes, so a 40-byte value holds 20 characters and buf[19] must be the zero.
  const size_t chars = size / sizeof(wchar_t);
  // Stored without its terminating zero, the text is not trusted.
  if (chars != 0 && buf[chars - 1] != L'\0') return std::wstring();
  std::wstring path(buf);
  // Quotes are stripped so that "C:\My App" names the folder C:\My App itself.
  path.erase(std::remove(path.begin(), path.end(), L'"'), path.end());
  // A value that was empty or only quotes skips the file-system query and counts as no folder.
  const DWORD attrs = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::wstring();
  return path;
}

}  // namespace

std::wstring GetDefaultInstallPath(const wchar_t* appPathsKey) {
  std::wstring path = AppPathsFolder(appPathsKey);
  if (path.empty()) {
    path = ProgramFilesInstallRoot();
    // This path ends in a backslash, while ProgramFilesInstallRoot's result does not.
    UtilFunc::EnsureTrailingBackslash(path);
  }
  return path;
}

std::wstring SilentInstallRoot(const wchar_t* appPathsKey) {
  std::wstring path = AppPathsFolder(appPathsKey);
  if (!path.empty()) {
    UtilFunc::EnsureTrailingBackslash(path);
    if (GetFileAttributesW((path + L"Corvo.ini").c_str()) != INVALID_FILE_ATTRIBUTES) {
      TLOG_INFO << "已安装,升级到原目录:" << UtilFunc::LogText(path);
      return path;
    }
  }
  // Returned without a trailing backslash, unlike the previous-install branch above.
  return ProgramFilesInstallRoot();
}

bool UsableInstallFolder(const std::wstring& folder) {
  if (!UtilFunc::IsValidInstallRoot(folder)) {
    // A full path on a local drive, below its root.
    TLOG_ERROR << "安装目录无效:" << UtilFunc::LogText(folder);
    return false;
  }
  const DWORD attrs = GetFileAttributesW(folder.c_str());
  // A folder that does not exist yet passes; only an existing file at that path is refused.
  if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    TLOG_ERROR << "安装目录无效:" << UtilFunc::LogText(folder) << " (是一个文件)";
    return false;
  }
  return true;
}
