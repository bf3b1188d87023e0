/*
 * Deletes an installation on a worker thread. DoStartUnInstall fixes the root and the installed
 * version and publishes them as the $INSTDIR and $VERSION macros. It then runs that version's
 * setup.xml strategies, removes that version's roaming data folder, and deletes the files listed
 * in setup.xml plus the old-version and removal folders under the root. Each stage checks for
 * cancellation first. Notify passes progress to the callback and records the last stage step. Skip
 * paths are guarded by lock_ and copied out before each listing pass.
 */
#include "uninstall/uninstallengine.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <new>

#include <boost/property_tree/ptree.hpp>

#include "common/installpaths.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "common/xmlfile.h"
#include "libinstall/installedversion.h"

namespace {

const wchar_t kIniFile[] = L"Corvo.ini";
const wchar_t kDataFolder[] = L"Corvo";
const wchar_t kMainExe[] = L"Corvo.exe";

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  UtilFunc::StripTrailingBackslashes(path);
  return path;
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// A link to a folder is removed as a link; its target is never entered.
void RemoveLink(const std::wstring& path, DWORD attributes) {
  std::wstring p = path;
  UtilFunc::StripTrailingBackslashes(p);
  // RemoveDirectoryW on a directory link removes the link itself; a file link goes as a file.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    RemoveDirectoryW(p.c_str());
  else
    UtilFunc::DeleteFileW(p);
}

}  // namespace

CUninstall::CUninstall() {
  // Anything escaping the worker is logged and reported as StepFailed.
  worker_.SetFailureHandler([this](const std::exception* e) { OnWorkFailed(e); });
}

void CUninstall::OnWorkFailed(const std::exception* e) {
  // A bad_alloc is told apart from other errors; e may be null, and then what() is not read.
  TLOG_ERROR << "卸载失败,原因:" << (dynamic_cast<const std::bad_alloc*>(e) ? "内存不足" : "其他错误") << " "
             << (e ? e->what() : "");
  Notify(StepFailed);
}

CUninstall::~CUninstall() {
  // The worker uses this object: it must be gone before the members are.
  // Asked first, as a report in flight may be waiting for the stop.
  worker_.Cancel();
  callback_.Clear();
  worker_.Stop();
}

// Always returns 1.
int CUninstall::SetCallBack(IUnInstallCallBack* callback) {
  callback_.Set(callback);
  return 1;
}

void CUninstall::AddSkipPath(const std::wstring& path) {
  UtilFunc::CCriticalSectionGuard guard(lock_);
  skipPaths_.push_back(WithoutTrailingBackslashes(path));
}

// A copy, so the deletion loops iterate without holding lock_ while AddSkipPath may run.
std::vector<std::wstring> CUninstall::CopySkipPaths() {
  UtilFunc::CCriticalSectionGuard guard(lock_);
  return skipPaths_;
}

// Skip paths match without regard to case or trailing backslashes.
bool CUninstall::IsSkipped(const std::vector<std::wstring>& skip, std::wstring path) {
  UtilFunc::StripTrailingBackslashes(path);
  return std::any_of(skip.begin(), skip.end(), [&](const std::wstring& s) { return UtilFunc::SamePath(s, path); });
}

int CUninstall::StartUnInstall(int wait) {
  // Once: a second worker would run the same deletions over the first one.
  if (!worker_.Start([this] { DoStartUnInstall(); })) return 0;
  // With wait 0 it returns 1 once the worker starts. Otherwise it returns 1 only if the worker
  // ends within waitLimit_; on a timeout the worker is stopped and 0 returned.
  if (!wait || worker_.Wait(waitLimit_)) return 1;

  TLOG_ERROR << "卸载超时,停止卸载线程";
  worker_.Stop();
  return 0;
}

void CUninstall::Notify(int step, const std::wstring& text) {
  // Per-file StepDeleting reports carry a path and leave lastStep_ alone, so LastStep() stays on a
  // stage marker. The bare StepDeleting that opens the file stage is recorded.
  if (step != StepDeleting || text.empty()) lastStep_ = step;
  callback_.Call([&](IUnInstallCallBack& c) { c.OnUnInstallStep(step, text); });
}

void CUninstall::DoStartUnInstall() {
  // An unset root defaults to the module's folder. The trailing backslash lets root_ + name and
  // root_ + "*" form paths.
  if (root_.empty()) root_ = UtilFunc::ModuleFolder();
  UtilFunc::EnsureTrailingBackslash(root_);
  const std::wstring version = ReadInstalledVersion(root_);
  std::wstring instDir = root_;
  UtilFunc::StripTrailingBackslashes(instDir);
  // ReadUninstallFileList rebuilds the setup.xml path from these two macros; $INSTDIR has no
  // trailing backslash.
  GetMacroMap()[L"$INSTDIR"] = instDir;
  GetMacroMap()[L"$VERSION"] = version;

  Notify(StepBegin);
  // A cancelled run returns without StepDone, so LastStep() shows the last stage reached.
  auto stopped = [this] {
    if (Cancelled()) TLOG_INFO << "卸载已取消";
    return Cancelled();
  };
  if (stopped()) return;
  // Without a version there is no version folder, and so no document to run.
  if (version.empty())
    TLOG_ERROR << "未找到安装版本,跳过卸载配置:" << UtilFunc::LogText(root_ + kIniFile);
  else
    RunUninstallStrategy(root_ + version + L"\\");
  if (stopped()) return;
  DeleteUserDataFolder(version);
  // Opens the file stage; DeleteFolderTree then reports each deleted file with its path.
  Notify(StepDeleting);
  if (stopped()) return;
  DeleteListedFiles();
  if (stopped()) return;
  if (leftBehind_) TLOG_INFO << "部分文件正在使用,重启后删除,未删除的项:" << leftBehind_;
  Notify(StepDone);
}

void CUninstall::RunUninstallStrategy(const std::wstring& versionFolder) {
  // A setup.xml that cannot be loaded skips the strategies; UninstallAll gets Cancelled as its
  // stop test.
  if (!strategies_.LoadStrategyCfg(versionFolder + L"setup.xml")) return;
  strategies_.UninstallAll([this] { return Cancelled(); });
}

void CUninstall::DeleteUserDataFolder(const std::wstring& version) {
  // While the main program runs, its data folder is left alone.
  if (UtilFunc::IsExeRunning(kMainExe)) return;
  const std::wstring appData = UtilFunc::GetSpecialFolder(UtilFunc::SpecialFolder::RoamingAppData);
  // Only one version's folder, never the data of every version.
  if (version.empty() || appData.empty()) return;
  std::wstring base = appData;
  UtilFunc::EnsureTrailingBackslash(base);
  base += kDataFolder;
  const std::wstring folder = base + L"\\" + version;
  // A version such as ..\other would otherwise lead outside base, so such a folder is skipped with
  // an error.
  if (!UtilFunc::IsStrictlyBelow(folder, base)) {
    TLOG_ERROR << "用户数据目录不在数据目录之下,跳过:" << UtilFunc::LogText(folder);
    return;
  }
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (IsLink(attributes))
    RemoveLink(folder, attributes);
  else
    DeleteFolderTree(folder);
}

std::vector<std::wstring> CUninstall::ReadUninstallFileList() {
  std::vector<std::wstring> list;
  // For example, C:\App and 1.2 give C:\App\1.2\setup.xml.
  std::wstring path = GetMacroMap()[L"$INSTDIR"];
  UtilFunc::EnsureTrailingBackslash(path);
  path += GetMacroMap()[L"$VERSION"];
  UtilFunc::EnsureTrailingBackslash(path);
  path += L"setup.xml";
  try {
    boost::property_tree::ptree doc;
    UtilFunc::ReadXmlFile(path, doc);
    for (const auto& child : doc.get_child("setup.uninstall.file")) {
      const auto& attrs = child.second.get_child("<xmlattr>");
      auto p = attrs.get_optional<std::string>("path");
      if (p) list.push_back(ExpandMacros(UtilFunc::Utf8ToWide(*p)));
    }
    // The flag file is read after the list, so a missing uninstallflag entry leaves flagFile_
    // unchanged but keeps the list.
    flagFile_ = UtilFunc::Utf8ToWide(doc.get<std::string>("setup.uninstall.uninstallflag.<xmlattr>.file"));
  } catch (const boost::property_tree::ptree_error&) {
    // What was read before the error stays in the list.
  }
  return list;
}

void CUninstall::CollectVersionFolders(std::vector<std::wstring>& list) {
  WIN32_FIND_DATAW fd;
  // Only direct children of root_ are scanned; matching folders join the list as full paths.
  UtilFunc::CFindHandle find(FindFirstFileW((root_ + L"*").c_str(), &fd));
  if (!find) return;
  do {
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !UtilFunc::IsDotsName(fd.cFileName) &&
        (UtilFunc::IsOldVersionFolderName(fd.cFileName) || UtilFunc::IsRemovalFolderName(fd.cFileName)))
      list.push_back(root_ + fd.cFileName);
  } while (FindNextFileW(find.get(), &fd));
}

void CUninstall::DeleteListedFiles() {
  const std::vector<std::wstring> skip = CopySkipPaths();
  std::vector<std::wstring> list = ReadUninstallFileList();
  CollectVersionFolders(list);
  for (const std::wstring& entry : list) {
    if (Cancelled()) return;
    // Entries that are already gone are passed over before any other check.
    if (!PathFileExistsW(entry.c_str())) continue;
    // Resolved to a full path so that relative parts cannot slip past the skip and root tests.
    const std::wstring full = UtilFunc::FullPath(entry);
    if (IsSkipped(skip, full)) continue;
    // Only what lies inside the install root is ours to delete.
    if (!UtilFunc::IsStrictlyBelow(full, root_)) {
      TLOG_ERROR << "路径不在安装目录之下,跳过:" << UtilFunc::LogText(entry);
      continue;
    }
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (IsLink(attributes))
      RemoveLink(full, attributes);
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      DeleteFolderTree(full);
    else
      UtilFunc::DeleteFileW(full);
    // Anything still present after its deletion counts as left behind; the total is logged at the
    // end and read through LeftBehind().
    if (PathFileExistsW(full.c_str())) ++leftBehind_;
  }
}

int CUninstall::DeleteFolderTree(std::wstring folder) {
  // The trailing backslash makes folder + "*" enumerate the folder's contents.
  UtilFunc::EnsureTrailingBackslash(folder);
  const std::vector<std::wstring> skip = CopySkipPaths();
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((folder + L"*").c_str(), &fd));
  if (find) {
    do {
      // Cancelling stops the enumeration, but the folder's removal below is still tried, and fails
      // while it has contents.
      if (Cancelled()) break;
      if (UtilFunc::IsDotsName(fd.cFileName)) continue;
      const std::wstring path = folder + fd.cFileName;
      // A skipped entry keeps its parent folder non-empty, so RemoveDirectoryW below leaves that
      // folder in place.
      if (IsSkipped(skip, path)) continue;
      if (IsLink(fd.dwFileAttributes)) {
        RemoveLink(path, fd.dwFileAttributes);
      } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolderTree(path);
      } else if (UtilFunc::DeleteFileW(path)) {
        // Only files deleted successfully are reported; folders and links are not.
        Notify(StepDeleting, path);
      }
    } while (FindNextFileW(find.get(), &fd));
  }
  RemoveDirectoryW(folder.c_str());
  // Returns 1 when the folder could be listed, even if it is still in place, and 0 otherwise.
  return find ? 1 : 0;
}
