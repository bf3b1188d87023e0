#include "libinstall/install.h"

#include <windows.h>

#include <boost/property_tree/ptree.hpp>
#include <algorithm>
#include <new>
#include <vector>

#include "common/installpaths.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "common/xmlfile.h"
#include "libinstall/entrymacros.h"
#include "libinstall/inplacecommit.h"
#include "libinstall/installedversion.h"
#include "libinstall/inusecheck.h"
#include "libinstall/itempath.h"
#include "libinstall/packageheader.h"
#include "libinstall/patchbase.h"

namespace {

const wchar_t kStagingFolder[] = L"{VersionNameFolder}";
const wchar_t kPayloadFolder[] = L"files";

bool FolderExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameContent(const std::wstring& a, const std::wstring& b) {
  UtilFunc::CHandle fa(CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  UtilFunc::CHandle fb(CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER sa = {}, sb = {};
  if (!fa || !fb || !GetFileSizeEx(fa.get(), &sa) || !GetFileSizeEx(fb.get(), &sb) || sa.QuadPart != sb.QuadPart)
    return false;
  std::vector<char> ba(64 * 1024), bb(64 * 1024);
  for (;;) {
    DWORD ra = 0, rb = 0;
    if (!ReadFile(fa.get(), ba.data(), static_cast<DWORD>(ba.size()), &ra, nullptr) ||
        !ReadFile(fb.get(), bb.data(), static_cast<DWORD>(bb.size()), &rb, nullptr) || ra != rb)
      return false;
    if (ra == 0) return true;
    if (memcmp(ba.data(), bb.data(), ra)) return false;
  }
}

// A file still in the staging tree after the move counts as deployed only when
// the version folder holds the same bytes (a copy); anything else (no file
// there, or the old one) would leave old and new files mixed.
bool FindLeftInStaging(const std::wstring& staging, const std::wstring& target, std::wstring* left) {
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((staging + L"*").c_str(), &fd));
  if (!find) return false;
  do {
    if (UtilFunc::IsDotsName(fd.cFileName)) continue;
    std::wstring from = staging + fd.cFileName, to = target + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && FindLeftInStaging(from + L"\\", to + L"\\", left))
        return true;
    } else if (!SameContent(from, to)) {
      *left = from;
      return true;
    }
  } while (FindNextFileW(find.get(), &fd));
  return false;
}

// Moves what the staging folder holds besides the payload folder (the root
// items) into the install root, replacing what is there; a file in use is
// moved aside first, as when a folder is emptied. `state` keeps the system's
// reason of the first file that failed, and can stop the walk.
bool DeployRootItems(const std::wstring& from, const std::wstring& to, UtilFunc::CFileOpState& state) {
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((from + L"*").c_str(), &fd));
  if (!find) return true;
  bool ok = true;
  do {
    if (state.Cancelled()) return false;
    if (UtilFunc::IsDotsName(fd.cFileName) || !wcscmp(fd.cFileName, kPayloadFolder)) continue;
    const std::wstring source = from + fd.cFileName, target = to + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CreateDirectoryW(target.c_str(), nullptr);
      ok = DeployRootItems(source + L"\\", target + L"\\", state) && ok;
      continue;
    }
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) UtilFunc::DeleteFileW(target);
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "MoveFile失败,last error:" << err << " " << UtilFunc::LogText(target);
      state.NoteFileLeft(err);
      ok = false;
    }
  } while (FindNextFileW(find.get(), &fd));
  return ok;
}

// A fresh install takes the staging payload folder whole: one rename on the
// same volume instead of one per file. When it is refused (a file inside held
// open, for one), the caller moves file by file.
bool RenameFolderInto(const std::wstring& from, const std::wstring& to) {
  std::wstring source = from, target = to;
  UtilFunc::StripTrailingBackslashes(source);
  UtilFunc::StripTrailingBackslashes(target);
  if (MoveFileExW(source.c_str(), target.c_str(), 0)) return true;
  const DWORD err = GetLastError();
  TLOG_INFO << "重命名目录失败,改为逐个移动文件,last error:" << err;
  return false;
}

// Whether `path` lies below `folder` (with trailing backslash), by name.
bool IsBelowFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() && UtilFunc::SamePath(path.substr(0, folder.size()), folder);
}

// The folder whose configurations\staticconfig.xml is the package's: the
// payload's, or the installed version's where that file was left unchanged.
std::wstring StaticConfigFolder(const std::wstring& payload, const std::vector<UnchangedFile>& unchanged) {
  const std::wstring config = L"configurations\\staticconfig.xml";
  for (const UnchangedFile& file : unchanged) {
    if (!UtilFunc::SamePath(file.path, payload + config) || file.installed.size() < config.size()) continue;
    return file.installed.substr(0, file.installed.size() - config.size());
  }
  return payload;
}

// A removal folder name in `root` that nothing uses (no trailing backslash).
std::wstring FreeRemovalFolder(const std::wstring& root) {
  for (unsigned n = 0;; ++n) {
    const std::wstring aside = root + UtilFunc::RemovalFolderName(n);
    if (GetFileAttributesW(aside.c_str()) == INVALID_FILE_ATTRIBUTES || n >= 99) return aside;
  }
}

// Renames the folder `folder` (no trailing backslash) in `root` to a free
// removal name there; empty when the system refuses (a file in it in use).
std::wstring SetAside(const std::wstring& root, const std::wstring& folder) {
  const std::wstring aside = FreeRemovalFolder(root);
  if (MoveFileExW(folder.c_str(), aside.c_str(), 0)) return aside;
  TLOG_INFO << "无法移开版本目录,逐个替换文件,last error:" << GetLastError();
  return std::wstring();
}

}  // namespace

std::wstring ReadStaticConfigVersion(const std::wstring& folder) {
  try {
    boost::property_tree::ptree doc;
    UtilFunc::ReadXmlFile(folder + L"configurations\\staticconfig.xml", doc);
    for (const auto& child : doc.get_child("staticconfigs")) {
      if (child.first != "item") continue;
      if (child.second.get<std::string>("<xmlattr>.id") == "ZKVersionString")
        return UtilFunc::Utf8ToWide(child.second.data());
    }
  } catch (const boost::property_tree::ptree_error&) {
  }
  return std::wstring();
}

IInstall* CreateInstall() { return new CInstall(); }

CInstall::CInstall() {
  // A worker waiting for the preload or writing files hears a stop at once.
  worker_.SetCancelHook([this] { extract_.Cancel(); });
  worker_.SetFailureHandler([this](const std::exception* e) { OnWorkFailed(e); });
}

CInstall::~CInstall() {
  // A worker still running uses this object: it stops before anything goes
  // (the preload with extract_), and reports nothing more. Asked first, as a
  // report in flight may be waiting for the stop.
  worker_.Cancel();
  callback_.Clear();
  worker_.Stop();
}

int CInstall::Init(IInstallCallBack* callback) {
  callback_.Set(callback);
  // A root known from the start (a silent install) lets the preload skip
  // what the installed version holds already.
  if (UtilFunc::IsValidInstallRoot(root_)) extract_.SetCompareFolders(CompareFolders());
  extract_.StartPreload(this);
  return 1;
}

void CInstall::SetInstallPath(const std::wstring& path) {
  root_ = path;
  if (root_.empty() || root_.back() != L'\\') root_ += L'\\';
}

void CInstall::SetSkipSetupStrategy(int skip) { skipSetup_ = skip; }

int CInstall::StartInstall(int wait) {
  TLOG_INFO << "开始安装...";
  if (!worker_.Start([this] { DoStartInstall(); })) return 0;
  if (!wait || worker_.Wait(waitLimit_)) return 1;

  TLOG_ERROR << "安装超时,停止安装线程";
  worker_.Stop();
  return 0;
}

void CInstall::Report(int stage, int total, int index) {
  if (stage >= StageConfiguring) lastStage_ = stage;
  callback_.Call([&](IInstallCallBack& c) { c.OnInstallProgress(stage, total, index); });
}

void CInstall::DoStartInstall() {
  const bool installed = Install();
  // Nothing of an old version outlives the run; the rest of the install
  // went on meanwhile.
  removal_.Wait();
  if (installed) {
    Report(StageDone);
    return;
  }
  // A cancel is no failure of the install: nobody is shown a cause for it.
  if (Cancelled()) {
    TLOG_INFO << "安装已取消";
  } else {
    failure_.Note(FailureCause::Other);
    TLOG_ERROR << "安装失败,原因:" << CauseLogText(failure_.Get());
  }
  Report(StageFailed);
}

std::wstring CInstall::StagingFolder() const { return root_ + kStagingFolder + L"\\"; }

void CInstall::OnWorkFailed(const std::exception* e) {
  failure_.Note(dynamic_cast<const std::bad_alloc*>(e) ? FailureCause::OutOfMemory : FailureCause::Other);
  TLOG_ERROR << "安装失败,原因:" << CauseLogText(failure_.Get()) << " " << (e ? e->what() : "");
  if (UtilFunc::IsValidInstallRoot(root_) && FolderExists(StagingFolder())) UtilFunc::DeleteFolder(StagingFolder(), 1);
  removal_.Wait();
  Report(StageFailed);
}

std::wstring CInstall::PatchBase() const {
  UtilFunc::CCriticalSectionGuard guard(patchLock_);
  return patchBase_;
}

bool CInstall::PreparePatch() {
  UtilFunc::PackageHeader header;
  std::string list;
  // A package that cannot be read fails where it is unpacked, as ever.
  if (!UtilFunc::ReadPackageHeader(imagePath_.empty() ? UtilFunc::ModulePath() : imagePath_, &header, &list) ||
      !header.patch)
    return true;
  std::string error;
  if (!ParsePatchList(list, &patch_, &error)) {
    TLOG_ERROR << "更新包的文件列表无效:" << error;
    failure_.Note(FailureCause::DamagedPackage);
    return false;
  }
  isPatch_ = true;
  {
    UtilFunc::CCriticalSectionGuard guard(patchLock_);
    patchBase_ = patch_.base;
  }
  patchCount_ = static_cast<uint32_t>(patch_.items.size());
  TLOG_INFO << "更新包,基础版本:" << UtilFunc::LogText(patch_.base) << ",取自基础版本的文件数:" << patch_.items.size();
  const std::wstring installed = ReadInstalledVersion(root_);
  if (!UtilFunc::SamePath(installed, patch_.base)) {
    TLOG_ERROR << "缺少更新所需的版本:" << UtilFunc::LogText(patch_.base)
               << " 已安装的版本:" << (installed.empty() ? std::string("无") : UtilFunc::LogText(installed));
    failure_.Note(FailureCause::BaseMissing);
    return false;
  }
  const PatchBaseResult checked = VerifyPatchBase(patch_, root_ + patch_.base + L"\\", [this] { return Cancelled(); });
  switch (checked.kind) {
    case PatchBaseResult::Ok:
      return true;
    case PatchBaseResult::Changed:
      TLOG_ERROR << "缺少更新所需的版本:" << UtilFunc::LogText(patch_.base)
                 << " 文件缺失或已改变:" << UtilFunc::LogText(checked.file);
      failure_.Note(FailureCause::BaseMissing);
      return false;
    case PatchBaseResult::Cancelled:
      return false;
    default:
      TLOG_ERROR << "读取基础版本的文件失败,last error:" << checked.error << " " << UtilFunc::LogText(checked.file);
      failure_.Note(CauseOfError(checked.error));
      return false;
  }
}

bool CInstall::PlacePatchFiles(const std::wstring& payload) {
  const uint32_t archived = archiveTotal_, count = patchCount_;
  const PatchBaseResult placed = PlacePatchBase(
      patch_, root_ + patch_.base + L"\\", payload, [this] { return Cancelled(); },
      [&](size_t i) { Report(StageWriting, static_cast<int>(archived + count), static_cast<int>(archived + i)); });
  switch (placed.kind) {
    case PatchBaseResult::Ok:
      TLOG_INFO << "复用基础版本的文件:" << count;
      return true;
    case PatchBaseResult::Cancelled:
      return false;
    case PatchBaseResult::Conflict:
      TLOG_ERROR << "更新包的文件列表与压缩包重复:" << UtilFunc::LogText(placed.file);
      failure_.Note(FailureCause::DamagedPackage);
      return false;
    default:
      TLOG_ERROR << "取用基础版本的文件失败,last error:" << placed.error << " " << UtilFunc::LogText(placed.file);
      failure_.Note(CauseOfError(placed.error));
      return false;
  }
}

bool CInstall::Install() {
  if (!UtilFunc::IsValidInstallRoot(root_)) {
    TLOG_ERROR << "安装目录无效:" << UtilFunc::LogText(root_);
    return false;
  }
  // First: the decoders skip what the installed versions hold already.
  extract_.SetCompareFolders(CompareFolders());
  // A patch without its base touches nothing, the root included.
  if (!PreparePatch()) return false;
  const bool rootExisted = FolderExists(root_);
  // Without the shell: its change notice can hold a silent install up for
  // seconds where no desktop answers it.
  UtilFunc::CreateFolderTree(root_);

  // The package is unpacked whole into the staging folder first: the version
  // folder's items into its "files" folder, and the root items (named "../x")
  // into the staging folder itself. Nothing of the working installation is
  // touched until all of it is there and the version folder is complete.
  const std::wstring staging = StagingFolder();
  const std::wstring payload = staging + kPayloadFolder + L"\\";
  if (FolderExists(staging)) UtilFunc::DeleteFolder(staging, 1);
  auto fail = [&] {
    if (FolderExists(staging)) UtilFunc::DeleteFolder(staging, 1);
    if (!rootExisted) RemoveDirectoryW(root_.c_str());  // only when still empty
    return false;
  };
  TLOG_INFO << "开始释放文件:" << UtilFunc::LogText(staging);
  const HRESULT extracted = extract_.ExtractTo(payload);
  if (extracted != S_OK) {
    if (!Cancelled()) {
      TLOG_ERROR << "释放文件失败";
      failure_.Note(CauseOfResult(extracted));
    }
    return fail();
  }
  if (Cancelled()) return fail();

  const std::vector<UnchangedFile> unchanged = extract_.TakeUnchangedFiles();
  const std::wstring version = ReadStaticConfigVersion(StaticConfigFolder(payload, unchanged));
  if (!UtilFunc::IsSafeFolderName(version)) {
    TLOG_ERROR << "获取版本失败";
    failure_.Note(FailureCause::DamagedPackage);
    return fail();
  }
  const std::wstring versionFolder = root_ + version + L"\\";
  std::wstring instDir = root_;
  UtilFunc::StripTrailingBackslashes(instDir);
  GetMacroMap()[L"$INSTDIR"] = instDir;
  GetMacroMap()[L"$VERSION"] = version;
  SetEntryMacros(packageSize_.load());

  DeployTarget target;
  target.staging = staging;
  target.payload = payload;
  target.version = version;
  target.versionFolder = versionFolder;
  target.overwrite = FolderExists(versionFolder);
  // A repair, or an upgrade from the installed version (which goes after it
  // anyway), takes that folder in place: the files both versions share stay
  // where they are. Other unchanged files get second names in the staging
  // folder, as do all of them where the folder cannot be taken.
  target.from = target.overwrite ? versionFolder : InPlaceSource(version);
  target.patchInPlace =
      isPatch_ && !target.from.empty() && UtilFunc::SamePath(target.from, root_ + patch_.base + L"\\");
  std::vector<UnchangedFile> shared;
  std::vector<std::wstring> linked;
  if (!PlaceShared(target, unchanged, &shared, &linked)) return fail();
  std::wstring aside;
  InPlace inPlace = InPlace::NotTaken;
  if (!target.from.empty() && (!shared.empty() || target.patchInPlace))
    inPlace = CommitInPlace(target, shared, &linked, &aside);
  if (inPlace == InPlace::Failed || (inPlace == InPlace::NotTaken && !MoveIntoVersionFolder(target, linked, &aside)))
    return fail();
  if (!aside.empty()) removal_.Start({aside});
  if (FolderExists(payload)) UtilFunc::DeleteFolder(payload, 1);
  UtilFunc::CFileOpState root([this] { return Cancelled(); });
  if (!DeployRootItems(staging, root_, root)) {
    if (Cancelled()) return fail();
    TLOG_ERROR << "拷贝到安装目录失败";
    failure_.Note(CauseOfError(root.FirstError()));
    return fail();
  }
  if (Cancelled()) return fail();

  std::vector<std::wstring> old = OldFolders(version);
  // The folder set aside above is on its way already.
  old.erase(std::remove_if(old.begin(), old.end(), [&](const std::wstring& f) { return UtilFunc::SamePath(f, aside); }),
            old.end());
  removal_.Start(std::move(old));

  CopyFileW((versionFolder + L"CorvoX.dll").c_str(), (versionFolder + L"CorvoX.zq").c_str(), FALSE);

  if (!skipSetup_) {
    TLOG_INFO << "开始执行安装配置";
    Report(StageConfiguring);
    RunSetupStrategy(versionFolder);
    if (Cancelled()) return fail();
  }
  if (FolderExists(staging)) UtilFunc::DeleteFolder(staging, 1);
  TLOG_INFO << "安装完成，通知界面";
  return true;
}

bool CInstall::LinkUnchanged(const std::vector<UnchangedFile>& files, std::vector<std::wstring>* linked) {
  for (const UnchangedFile& file : files) {
    // A second name costs nothing; a volume without links gets a copy.
    if (!CreateHardLinkW(file.path.c_str(), file.installed.c_str(), nullptr) &&
        !CopyFileW(file.installed.c_str(), file.path.c_str(), TRUE)) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "复制已安装的文件失败:" << UtilFunc::LogText(file.installed) << ",last error:" << err;
      failure_.Note(CauseOfError(err));
      return false;
    }
    linked->push_back(file.path);
  }
  if (!files.empty()) TLOG_INFO << "复用已安装的文件:" << files.size();
  std::sort(linked->begin(), linked->end());
  return true;
}

std::wstring CInstall::InPlaceSource(const std::wstring& version) const {
  const std::wstring installed = ReadInstalledVersion(root_);
  if (installed.empty() || UtilFunc::SamePath(installed, version) || !UtilFunc::IsOldVersionFolderName(installed) ||
      !FolderExists(root_ + installed))
    return std::wstring();
  return root_ + installed + L"\\";
}

bool CInstall::PatchCarriesListed(const std::wstring& payload) {
  for (const PatchItem& item : patch_.items) {
    const std::wstring path = item.PathBelow(payload);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    TLOG_ERROR << "更新包的文件列表与压缩包重复:" << UtilFunc::LogText(path);
    failure_.Note(FailureCause::DamagedPackage);
    return true;
  }
  return false;
}

bool CInstall::PlaceShared(const DeployTarget& t, const std::vector<UnchangedFile>& unchanged,
                           std::vector<UnchangedFile>* shared, std::vector<std::wstring>* linked) {
  std::vector<UnchangedFile> others;
  for (const UnchangedFile& file : unchanged) {
    const bool stays = !t.from.empty() && IsBelowFolder(file.installed, t.from) && IsBelowFolder(file.path, t.payload);
    (stays ? *shared : others).push_back(file);
  }
  // After the archive's items: a name both carry is a damaged package, not
  // a base file written through its second name.
  if ((isPatch_ && PatchCarriesListed(t.payload)) || !LinkUnchanged(others, linked) ||
      (isPatch_ && !t.patchInPlace && !PlacePatchFiles(t.payload)))
    return false;
  // A held file found half way would leave old and new files mixed: look
  // before the working installation is touched. A linked file was looked at
  // as it was compared.
  std::wstring inUse;
  if (FindReplacedFileInUse(t.staging, root_, &inUse, kPayloadFolder) ||
      (!t.from.empty() && FindReplacedFileInUse(t.payload, t.from, &inUse, nullptr, linked))) {
    TLOG_ERROR << "文件被占用,无法覆盖:" << UtilFunc::LogText(inUse);
    failure_.Note(FailureCause::FileInUse);
    return false;
  }
  return true;
}

CInstall::InPlace CInstall::CommitInPlace(const DeployTarget& t, const std::vector<UnchangedFile>& shared,
                                          std::vector<std::wstring>* linked, std::wstring* aside) {
  std::vector<std::wstring> kept;
  for (const UnchangedFile& file : shared) kept.push_back(t.versionFolder + file.installed.substr(t.from.size()));
  if (t.patchInPlace)
    for (const PatchItem& item : patch_.items)
      if (!item.InRoot()) kept.push_back(t.versionFolder + item.path);
  std::sort(kept.begin(), kept.end(), UtilFunc::PathLess);
  *aside = FreeRemovalFolder(root_);
  CInPlaceCommit commit(t.versionFolder, *aside + L"\\");
  if (!t.overwrite && !commit.TakeFolder(t.from)) {
    // Not taken: the shared files get second names as the others did.
    aside->clear();
    if (!LinkUnchanged(shared, linked) || (t.patchInPlace && !PlacePatchFiles(t.payload))) return InPlace::Failed;
    return InPlace::NotTaken;
  }
  TLOG_INFO << "就地更新版本目录:" << UtilFunc::LogText(t.from) << ",不变的文件留在原处:" << kept.size();
  if (!commit.Commit(t.payload, kept, [this] { return Cancelled(); })) {
    if (!Cancelled()) {
      TLOG_ERROR << "拷贝到版本目录失败,last error:" << commit.Error() << " " << UtilFunc::LogText(commit.FailedPath());
      failure_.Note(CauseOfError(commit.Error()));
    }
    // Every file back where it was, the old version whole again.
    commit.Undo();
    RemoveDirectoryW(aside->c_str());
    aside->clear();
    return InPlace::Failed;
  }
  if (!commit.SetAnythingAside()) {
    RemoveDirectoryW(aside->c_str());
    aside->clear();
  }
  return InPlace::Committed;
}

bool CInstall::MoveIntoVersionFolder(const DeployTarget& t, const std::vector<std::wstring>& linked,
                                     std::wstring* aside) {
  // An overwrite sets the working version folder aside in one rename and
  // takes the new one as a fresh install does; the old one goes off the
  // critical path. Where the system refuses, the old files are replaced
  // one rename each in place, the ones the package lacks deleted.
  std::wstring inUse;
  if (t.overwrite && FindReplacedFileInUse(t.payload, t.versionFolder, &inUse, nullptr, &linked)) {
    TLOG_ERROR << "文件被占用,无法覆盖:" << UtilFunc::LogText(inUse);
    failure_.Note(FailureCause::FileInUse);
    return false;
  }
  if (t.overwrite) *aside = SetAside(root_, root_ + t.version);
  const bool inPlace = t.overwrite && aside->empty();
  if (inPlace) TLOG_INFO << "覆盖安装,删除老文件";
  if (!aside->empty()) TLOG_INFO << "覆盖安装,旧版本目录移到:" << UtilFunc::LogText(*aside);
  TLOG_INFO << "移动目录:" << UtilFunc::LogText(t.payload) << "到" << UtilFunc::LogText(t.versionFolder);
  // Every step from here on hears a stop between two files.
  UtilFunc::CFileOpState move([this] { return Cancelled(); });
  const bool renamed = !inPlace && RenameFolderInto(t.payload, t.versionFolder);
  const bool moved = inPlace ? UtilFunc::MoveFolderOver(t.payload, t.versionFolder, &move)
                             : renamed || UtilFunc::MoveFolder(t.payload, t.versionFolder, 0, &move);
  // A fresh version folder holds nothing of anyone's: a stopped move takes
  // it along instead of leaving half a version behind, and the old one set
  // aside comes back.
  auto failMove = [&] {
    if (!inPlace && FolderExists(t.versionFolder)) UtilFunc::DeleteFolder(t.versionFolder, 1);
    if (!aside->empty() && !MoveFileExW(aside->c_str(), (root_ + t.version).c_str(), 0))
      TLOG_ERROR << "旧版本目录无法移回,last error:" << GetLastError() << " " << UtilFunc::LogText(*aside);
    return false;
  };
  if (Cancelled()) return failMove();
  // Any file still in the staging folder (not copied) means a mixed version
  // folder, in an overwrite as much as in a fresh install.
  std::wstring left;
  if (!moved || move.FilesLeft() > 0 ||
      (FolderExists(t.payload) && FindLeftInStaging(t.payload, t.versionFolder, &left))) {
    if (!left.empty()) TLOG_ERROR << "文件未能移动:" << UtilFunc::LogText(left);
    TLOG_ERROR << "拷贝到版本目录失败";
    // A file left behind without an error was held by another program.
    failure_.Note(move.FirstError() ? CauseOfError(move.FirstError()) : FailureCause::FileInUse);
    return failMove();
  }
  return true;
}

const std::vector<std::wstring>& CInstall::CompareFolders() {
  if (comparedRoot_ != root_) {
    compareFolders_ = InstalledFolders();
    comparedRoot_ = root_;
  }
  return compareFolders_;
}

std::vector<std::wstring> CInstall::InstalledFolders() const {
  const size_t kMost = 4;
  std::vector<std::wstring> folders;
  const std::wstring installed = ReadInstalledVersion(root_);
  if (!installed.empty() && FolderExists(root_ + installed)) folders.push_back(root_ + installed + L"\\");
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((root_ + L"*").c_str(), &fd));
  if (!find) return folders;
  do {
    if (folders.size() >= kMost) break;
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        UtilFunc::IsDotsName(fd.cFileName) || UtilFunc::SamePath(fd.cFileName, installed) ||
        !wcscmp(fd.cFileName, kStagingFolder) || UtilFunc::IsRemovalFolderName(fd.cFileName))
      continue;
    const std::wstring folder = root_ + fd.cFileName + L"\\";
    if (GetFileAttributesW((folder + L"configurations\\staticconfig.xml").c_str()) != INVALID_FILE_ATTRIBUTES)
      folders.push_back(folder);
  } while (FindNextFileW(find.get(), &fd));
  return folders;
}

std::vector<std::wstring> CInstall::OldFolders(const std::wstring& version) const {
  std::vector<std::wstring> old;
  if (FolderExists(root_ + L"new")) old.push_back(root_ + L"new");
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((root_ + L"*").c_str(), &fd));
  if (!find) return old;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || UtilFunc::IsDotsName(fd.cFileName)) continue;
    // Never the version just deployed, should its name match the pattern.
    if (UtilFunc::SamePath(fd.cFileName, version)) continue;
    if (UtilFunc::IsOldVersionFolderName(fd.cFileName) || UtilFunc::IsRemovalFolderName(fd.cFileName))
      old.push_back(root_ + fd.cFileName);
  } while (FindNextFileW(find.get(), &fd));
  return old;
}

int CInstall::RunSetupStrategy(const std::wstring& folder) {
  if (!strategy_.LoadStrategyCfg(folder + L"setup.xml")) return 0;
  // Only the shortcuts need COM; starting it costs a tenth of a second, so
  // nothing before them waits for it.
  UtilFunc::CComApartment com;
  TLOG_INFO << "运行安装配置";
  strategy_.InstallAll([this] { return Cancelled(); });
  return 1;
}

void CInstall::OnExtractProgress(int type, uint32_t total, uint32_t index) {
  int stage;
  // A patch's files from the base are written last, counted with the rest.
  archiveTotal_ = total;
  total += patchCount_;
  if (type == ExtractTypeBuffered)
    stage = StageUnpacking;
  else if (type == ExtractTypeWritten)
    stage = StageWriting;
  else
    return;
  callback_.Call(
      [&](IInstallCallBack& c) { c.OnInstallProgress(stage, static_cast<int>(total), static_cast<int>(index)); });
}

void CInstall::OnPackageSize(uint32_t total) {
  packageSize_ = total;
  callback_.Call([&](IInstallCallBack& c) { c.OnPackageSize(total); });
}
