/*
 * Provides shell-link creation and shell-folder lookup for the link strategies, and the checks
 * they run before touching a link. CheckedBaseFolder wraps the subclass's BaseFolder. LinkPath
 * joins a document's relative link to that folder only after rejecting absolute, drive, stream and
 * parent forms and confirming the result with IsStrictlyBelow. CreateShortcut makes the link's
 * folder, fills an IShellLinkW created through COM, and saves it through IPersistFile.
 */
#include "libinstall/installstrategyshortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "common/installpaths.h"
#include "common/log.h"
#include "common/utilfunc.h"

namespace UtilFunc {
namespace {

// CLSID_ShellLink, given here so the libraries need no GUID import library.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::wstring UpToLastBackslash(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  // "C:\App\app.exe" gives "C:\App\"; a path without a backslash is returned whole.
  return slash == std::wstring::npos ? path : path.substr(0, slash + 1);
}

}  // namespace

bool CreateShortcut(const std::wstring& target, const std::wstring& arguments, const std::wstring& linkPath,
                    const std::wstring& icon) {
  const std::wstring workingFolder = UpToLastBackslash(target);
  size_t slash = linkPath.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    const std::wstring linkFolder = linkPath.substr(0, slash + 1);
    // The result is not checked; a folder that could not be made shows up as a failed Save below.
    if (!::PathFileExistsW(linkFolder.c_str())) ::SHCreateDirectoryExW(nullptr, linkFolder.c_str(), nullptr);
  }
  Microsoft::WRL::ComPtr<IShellLinkW> link;
  HRESULT hr = ::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
  if (FAILED(hr)) {
    TLOG_ERROR << "创建快捷方式对象失败,hr:" << hr;
    return false;
  }
  link->SetPath(target.c_str());
  link->SetShowCmd(SW_SHOW);
  if (!workingFolder.empty()) link->SetWorkingDirectory(workingFolder.c_str());
  if (!arguments.empty()) link->SetArguments(arguments.c_str());
  if (!icon.empty()) link->SetIconLocation(icon.c_str(), 0);
  Microsoft::WRL::ComPtr<IPersistFile> file;
  // Queries the same shell link object for IPersistFile, which writes the .lnk file.
  hr = link.As(&file);
  if (SUCCEEDED(hr)) hr = file->Save(linkPath.c_str(), TRUE);
  if (FAILED(hr)) {
    TLOG_ERROR << "保存快捷方式失败,hr:" << hr << " " << LogText(linkPath);
    return false;
  }
  return true;
}

std::wstring ShellFolder(SpecialFolder which) {
  std::wstring folder = GetSpecialFolder(which);
  // The backslash is added only to a found folder, so an empty result stays empty for
  // CheckedBaseFolder to test.
  if (!folder.empty()) EnsureTrailingBackslash(folder);
  return folder;
}

}  // namespace UtilFunc

std::wstring CShortcutStrategyBase::CheckedBaseFolder() const {
  std::wstring base = BaseFolder();
  if (base.empty()) TLOG_ERROR << "快捷方式目录为空,跳过";
  return base;
}

bool CShortcutStrategyBase::LinkPath(const std::wstring& base, const std::wstring& link, std::wstring* out) {
  // Only plain relative paths: nothing absolute, no drive or stream, no way up.
  const bool plain = !link.empty() && link[0] != L'\\' && link[0] != L'/' && link.find(L':') == std::wstring::npos &&
                     link.find(L"..") == std::wstring::npos;
  const std::wstring path = base + link;
  if (!plain || !UtilFunc::IsStrictlyBelow(path, base)) {
    TLOG_ERROR << "快捷方式路径不安全,跳过:" << UtilFunc::LogText(link);
    return false;
  }
  *out = path;
  return true;
}
