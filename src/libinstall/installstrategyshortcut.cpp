#include "libinstall/installstrategyshortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include "common/installpaths.h"
#include "common/log.h"

namespace UtilFunc {
namespace {

// CLSID_ShellLink, given here so the libraries need no GUID import library.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

template <class T>
struct CComPtr {
  ~CComPtr() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T* p = nullptr;
};

std::wstring UpToLastBackslash(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(0, slash + 1);
}

}  // namespace

bool CreateShortcut(const std::wstring& target, const std::wstring& arguments,
                    const std::wstring& linkPath, const std::wstring& icon) {
  const std::wstring workingFolder = UpToLastBackslash(target);
  size_t slash = linkPath.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    const std::wstring linkFolder = linkPath.substr(0, slash + 1);
    if (!::PathFileExistsW(linkFolder.c_str()))
      ::SHCreateDirectoryExW(nullptr, linkFolder.c_str(), nullptr);
  }
  CComPtr<IShellLinkW> link;
  HRESULT hr = ::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IShellLinkW), reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) {
    TLOG_ERROR << "创建快捷方式对象失败,hr:" << hr;
    return false;
  }
  link->SetPath(target.c_str());
  link->SetShowCmd(SW_SHOW);
  if (!workingFolder.empty()) link->SetWorkingDirectory(workingFolder.c_str());
  if (!arguments.empty()) link->SetArguments(arguments.c_str());
  if (!icon.empty()) link->SetIconLocation(icon.c_str(), 0);
  CComPtr<IPersistFile> file;
  hr = link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file.p));
  if (SUCCEEDED(hr)) hr = file->Save(linkPath.c_str(), TRUE);
  if (FAILED(hr)) TLOG_ERROR << "保存快捷方式失败,hr:" << hr << " " << LogText(linkPath);
  return true;
}

std::wstring ShellFolder(int csidl, unsigned long flags) {
  wchar_t buf[MAX_PATH] = {};
  HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, flags, buf);
  if (FAILED(hr) || buf[0] == 0) {
    TLOG_ERROR << "获取系统目录失败,csidl:" << csidl << ",hr:" << hr;
    return std::wstring();
  }
  std::wstring folder = buf;
  if (folder.back() != L'\\') folder.push_back(L'\\');
  return folder;
}

}  // namespace UtilFunc

std::wstring CShortcutStrategyBase::CheckedBaseFolder() const {
  std::wstring base = BaseFolder();
  if (base.empty()) TLOG_ERROR << "快捷方式目录为空,跳过";
  return base;
}

bool CShortcutStrategyBase::LinkPath(const std::wstring& base, const std::wstring& link,
                                     std::wstring* out) {
  // Only plain relative paths: nothing absolute, no drive or stream, no way up.
  const bool plain = !link.empty() && link[0] != L'\\' && link[0] != L'/' &&
                     link.find(L':') == std::wstring::npos &&
                     link.find(L"..") == std::wstring::npos;
  const std::wstring path = base + link;
  if (!plain || !UtilFunc::IsStrictlyBelow(path, base)) {
    TLOG_ERROR << "快捷方式路径不安全,跳过:" << UtilFunc::LogText(link);
    return false;
  }
  *out = path;
  return true;
}
