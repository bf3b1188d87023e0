#pragma once
// CPackageExtract finds the package behind the installer's own image and
// unpacks it: ahead of time into memory on a preload thread, then written
// out on ExtractTo; or, without a preload, straight from the mapped image.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/handles.h"
#include "libinstall/i7zdecompress.h"

class IPackageExtractProgressCallBack {
 public:
  virtual ~IPackageExtractProgressCallBack() {}
  virtual void OnExtractProgress(int type, uint32_t total, uint32_t index) = 0;
  virtual void OnPackageSize(uint32_t totalUnpackedSize) = 0;
};

class CPackageExtract : public I7zDecompressProgressCallBack {
 public:
  CPackageExtract();
  // Stops a running preload (its streams answer E_ABORT) and waits for it.
  ~CPackageExtract() override;
  CPackageExtract(const CPackageExtract&) = delete;
  CPackageExtract& operator=(const CPackageExtract&) = delete;

  void OnDecompressProgress(int type, uint32_t total, uint32_t index, const std::wstring& name) override;

  // The installer file to read; the running module unless set. Call before
  // StartPreload / ExtractTo.
  void SetImagePath(const std::wstring& path);
  // How much of the package each decoder sees at once (default 64 MiB).
  void SetMappingWindow(uint64_t bytes);
  // Caps the memory the preload may fill; past it ExtractTo unpacks directly.
  void SetPreloadLimit(uint64_t bytes);
  // Blocks decoded at once (0: one per processor) and what they may hold
  // together. Call before StartPreload / ExtractTo.
  void SetDecoderCount(unsigned count);
  void SetDecoderBudget(uint64_t bytes);
  // Installed version folders whose files the buffered items are compared
  // with: an item one of them holds already is not written. Call before
  // ExtractTo; given before or during the preload, the preload decodes
  // only the items they lack.
  void SetCompareFolders(std::vector<std::wstring> folders);
  // The items the last ExtractTo left out, as installed files hold them.
  std::vector<UnchangedFile> TakeUnchangedFiles();
  // Starts unpacking into memory on a thread of its own. Call once.
  void StartPreload(IPackageExtractProgressCallBack* target);
  // Writes the package into `folder` (items named "..\x" into its parent):
  // the buffered files when a preload runs (each as soon as it is decoded,
  // overlapping the rest of the preload), else straight from the image.
  // S_OK only when every item was written whole.
  HRESULT ExtractTo(const std::wstring& folder);
  // Makes a running preload stop soon; ExtractTo then answers E_ABORT.
  void Cancel();

 private:
  bool MapPackage();
  static DWORD WINAPI PreloadThreadProc(LPVOID self);
  DWORD PreloadThread();
  DWORD DecodeToMemory();
  void CreateDecompressor();
  HRESULT ExtractLocked(const std::wstring& folder);
  MappedArchive Archive() const;

  IPackageExtractProgressCallBack* target_ = nullptr;
  std::unique_ptr<I7zDecompress> decompress_;
  UtilFunc::CHandle thread_;
  UtilFunc::CCriticalSection lock_;
  UtilFunc::CHandle mapping_;
  uint64_t mappingWindow_ = MappedArchive().window;
  uint64_t fileSize_ = 0;
  uint64_t archiveStart_ = 0;
  bool mapped_ = false;
  HRESULT mapResult_ = E_FAIL;

  std::wstring imagePath_;
  uint64_t preloadLimit_ = UINT64_MAX;
  unsigned decoderCount_ = 0;
  std::vector<std::wstring> compareFolders_;
  uint64_t decoderBudget_ = 0;      // 0: the decompressor's own
  HRESULT preloadResult_ = E_FAIL;  // read only after the thread has ended
  std::atomic<bool> cancelled_{false};
};
