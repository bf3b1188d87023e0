/*
 * Resolves shell folders through a fixed table of CSIDL queries. A mutex-guarded map of overrides,
 * which CSpecialFolderOverride sets and restores, is checked first. Also finds the running
 * program's path and folder.
 */
#include "common/specialfolders.h"

#include <windows.h>
#include <shlobj.h>

#include <map>
#include <mutex>
#include <vector>

#include "common/log.h"

namespace UtilFunc {
namespace {

struct FolderQuery {
  SpecialFolder which;
  int csidl;
  DWORD flags;
};

// Only CommonDocuments carries CSIDL_FLAG_CREATE, so it is created when missing. CommonPrograms
// asks for the default path with SHGFP_TYPE_DEFAULT, not the current one.
const FolderQuery kFolders[] = {
    {SpecialFolder::CommonDocuments, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, SHGFP_TYPE_CURRENT},
    {SpecialFolder::ProgramFilesX86, CSIDL_PROGRAM_FILESX86, SHGFP_TYPE_CURRENT},
    {SpecialFolder::CommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY, SHGFP_TYPE_CURRENT},
    {SpecialFolder::CommonPrograms, CSIDL_COMMON_PROGRAMS, SHGFP_TYPE_DEFAULT},
    {SpecialFolder::RoamingAppData, CSIDL_APPDATA, SHGFP_TYPE_CURRENT},
};

// Overrides are read by engine threads too.
std::mutex& OverrideLock() {
  // Allocated once and never destroyed, so the lock and the map outlive every static object.
  static auto* m = new std::mutex();
  return *m;
}
std::map<SpecialFolder, std::wstring>& Overrides() {
  static auto* m = new std::map<SpecialFolder, std::wstring>();
  return *m;
}

}  // namespace

std::wstring GetSpecialFolder(SpecialFolder which) {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    auto it = Overrides().find(which);
    // An override wins over the shell, even an empty one.
    if (it != Overrides().end()) return it->second;
  }
  for (const FolderQuery& q : kFolders) {
    if (q.which != which) continue;
    wchar_t buf[MAX_PATH] = {};
    const HRESULT hr = ::SHGetFolderPathW(nullptr, q.csidl, nullptr, q.flags, buf);
    // A failed call or an empty answer gives empty with a log line. A folder missing from the
    // table gives empty without one.
    if (FAILED(hr) || buf[0] == 0) {
      TLOG_ERROR << "获取系统目录失败,csidl:" << q.csidl << ",hr:" << hr;
      return std::wstring();
    }
    return buf;
  }
  return std::wstring();
}

std::wstring ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A truncated name returns the full buffer size, so n equal to the size means grow: 260, 520,
    // and so on up to 32768.
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::wstring();
    if (n < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return std::wstring();
    buf.resize(buf.size() * 2);
  }
}

std::wstring ModuleFolder() {
  const std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L'\\');
  // Keeps the backslash: C:\App\setup.exe gives C:\App\.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

CSpecialFolderOverride::CSpecialFolderOverride(SpecialFolder which, const std::wstring& path) : which_(which) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  auto it = Overrides().find(which);
  // Remembers any earlier override, so overrides nested on one folder restore in reverse order.
  hadPrevious_ = it != Overrides().end();
  if (hadPrevious_) previous_ = it->second;
  Overrides()[which] = path;
}

CSpecialFolderOverride::~CSpecialFolderOverride() {
  std::lock_guard<std::mutex> guard(OverrideLock());
  if (hadPrevious_)
    Overrides()[which_] = previous_;
  else
    Overrides().erase(which_);
}

}  // namespace UtilFunc
