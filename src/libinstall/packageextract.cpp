#include "libinstall/packageextract.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "common/exceptionguard.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "libinstall/packageheader.h"

namespace {

// TARROW_DECODERS=n runs n decoders instead of one per processor: the
// benchmark sets it to compare one decoder with all. Never more than the
// processors: the shipped installer reads it too.
unsigned DecodersFromEnvironment() {
  wchar_t value[16] = {};
  const DWORD n = GetEnvironmentVariableW(L"TARROW_DECODERS", value, 16);
  if (n == 0 || n >= 16) return 0;
  const long count = wcstol(value, nullptr, 10);
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  const long processors = info.dwNumberOfProcessors ? static_cast<long>(info.dwNumberOfProcessors) : 1;
  return count > 0 ? static_cast<unsigned>(std::min(count, processors)) : 0;
}

}  // namespace

CPackageExtract::CPackageExtract() : decoderCount_(DecodersFromEnvironment()) {}

CPackageExtract::~CPackageExtract() {
  Cancel();
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
  decompress_.reset();
}

void CPackageExtract::OnDecompressProgress(int type, uint32_t total, uint32_t index, const std::wstring&) {
  if (target_) target_->OnExtractProgress(type, total, index);
}

void CPackageExtract::SetImagePath(const std::wstring& path) { imagePath_ = path; }

void CPackageExtract::SetMappingWindow(uint64_t bytes) { mappingWindow_ = bytes; }

void CPackageExtract::SetPreloadLimit(uint64_t bytes) {
  preloadLimit_ = bytes;
  if (decompress_) decompress_->SetMemoryLimit(bytes);
}

void CPackageExtract::SetDecoderCount(unsigned count) {
  decoderCount_ = count;
  if (decompress_) decompress_->SetDecoderCount(count);
}

void CPackageExtract::SetDecoderBudget(uint64_t bytes) {
  decoderBudget_ = bytes;
  if (decompress_ && bytes) decompress_->SetDecoderBudget(bytes);
}

void CPackageExtract::SetCompareFolders(std::vector<std::wstring> folders) {
  compareFolders_ = std::move(folders);
  if (decompress_) decompress_->SetCompareFolders(compareFolders_);
}

void CPackageExtract::Cancel() {
  cancelled_ = true;
  if (decompress_) decompress_->Cancel();
}

void CPackageExtract::CreateDecompressor() {
  decompress_ = Create7zDecompress();
  decompress_->SetProgressCallBack(this);
  decompress_->SetMemoryLimit(preloadLimit_);
  decompress_->SetDecoderCount(decoderCount_);
  if (decoderBudget_) decompress_->SetDecoderBudget(decoderBudget_);
  if (!compareFolders_.empty()) decompress_->SetCompareFolders(compareFolders_);
  if (cancelled_) decompress_->Cancel();
}

void CPackageExtract::StartPreload(IPackageExtractProgressCallBack* target) {
  if (decompress_) {
    // A second start would replace the decompressor under a running thread.
    TLOG_ERROR << "预解压已经开始,不再重复启动";
    return;
  }
  CreateDecompressor();
  target_ = target;
  UtilFunc::CCriticalSectionGuard guard(lock_);
  // Set before the thread exists, so that a write-out never misses the preload.
  decompress_->ExpectMemory(true);
  thread_.reset(CreateThread(nullptr, 0, &CPackageExtract::PreloadThreadProc, this, 0, nullptr));
  if (!thread_) {
    const DWORD err = GetLastError();
    decompress_->ExpectMemory(false);
    TLOG_ERROR << "创建预解压线程失败,last error:" << err;
  }
}

DWORD WINAPI CPackageExtract::PreloadThreadProc(LPVOID self) {
  return static_cast<CPackageExtract*>(self)->PreloadThread();
}

DWORD CPackageExtract::PreloadThread() {
  const DWORD code = DecodeToMemory();
  // Whatever stopped it, a waiting write-out must not wait for it any longer.
  decompress_->ExpectMemory(false);
  return code;
}

DWORD CPackageExtract::DecodeToMemory() {
  const HRESULT hr = UtilFunc::Guarded("预解压", [this] {
    if (!MapPackage()) return mapResult_;
    return decompress_->DecompressMappedToMemory(Archive());
  });
  if (hr == E_OUTOFMEMORY) TLOG_ERROR << "预解压内存不足,安装时将直接解压";
  preloadResult_ = hr;
  return SUCCEEDED(hr) ? 0 : static_cast<DWORD>(-1);
}

MappedArchive CPackageExtract::Archive() const {
  MappedArchive archive;
  archive.mapping = mapping_.get();
  archive.offset = archiveStart_;
  archive.size = fileSize_ - archiveStart_;
  archive.window = mappingWindow_;
  return archive;
}

// The package is mapped, not read into memory, and only a window of it at a
// time: the decoders' views move along the archive, so that a package of
// several GiB fits a 32-bit address space.
bool CPackageExtract::MapPackage() {
  if (mapped_) return true;
  const std::wstring path = imagePath_.empty() ? UtilFunc::ModulePath() : imagePath_;
  UtilFunc::CHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "打开安装程序文件失败:" << UtilFunc::LogText(path) << ",last error:" << err;
    mapResult_ = UtilFunc::ErrorToHresult(err);
    return false;
  }
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "获取安装程序大小失败:" << UtilFunc::LogText(path) << ",last error:" << err;
    mapResult_ = UtilFunc::ErrorToHresult(err);
    return false;
  }
  UtilFunc::PackageHeader header;
  const bool found = UtilFunc::ParsePackageHeader(UtilFunc::FileImageReader(file.get()),
                                                  static_cast<uint64_t>(size.QuadPart), &header);
  if (!found) {
    TLOG_ERROR << "安装程序中没有有效的安装包:" << UtilFunc::LogText(path);
    mapResult_ = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    return false;
  }
  mapping_.reset(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping_) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "映射安装程序文件失败:" << UtilFunc::LogText(path) << ",last error:" << err;
    mapResult_ = UtilFunc::ErrorToHresult(err);
    return false;
  }
  fileSize_ = static_cast<uint64_t>(size.QuadPart);
  archiveStart_ = header.archiveStart;
  mapped_ = true;
  mapResult_ = S_OK;
  if (target_) target_->OnPackageSize(header.unpackedSize);
  return true;
}

std::vector<UnchangedFile> CPackageExtract::TakeUnchangedFiles() {
  UtilFunc::CCriticalSectionGuard guard(lock_);
  return decompress_ ? decompress_->TakeUnchangedFiles() : std::vector<UnchangedFile>();
}

HRESULT CPackageExtract::ExtractTo(const std::wstring& folder) {
  UtilFunc::CCriticalSectionGuard guard(lock_);
  return UtilFunc::Guarded("释放文件", [&] { return ExtractLocked(folder); });
}

HRESULT CPackageExtract::ExtractLocked(const std::wstring& folder) {
  if (thread_) {
    // Each item is written as soon as the preload has it whole, while the
    // preload goes on decoding the rest; this returns once the preload ended
    // (or at once after a cancel or a failure found before writing).
    decompress_->SetCompareFolders(compareFolders_);
    const HRESULT written = decompress_->WriteMemoryFiles(folder);
    if (WaitForSingleObject(thread_.get(), INFINITE) != WAIT_OBJECT_0) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "等待预解压线程失败,last error:" << err;
      return UtilFunc::ErrorToHresult(err);
    }
    if (cancelled_) return E_ABORT;
    if (!mapped_) return preloadResult_;
    if (preloadResult_ != E_OUTOFMEMORY) return written;
    TLOG_INFO << "改为从安装程序直接解压";
  }
  if (cancelled_) return E_ABORT;
  if (!decompress_) CreateDecompressor();
  if (!MapPackage()) return mapResult_;
  return decompress_->DecompressMapped(Archive(), folder);
}
