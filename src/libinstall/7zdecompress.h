#pragma once
// C7zDecompressImpl: I7zDecompress over 7-Zip's 7z archive handler, with the
// LZMA and BCJ2 decoders as the only registered methods.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libinstall/7zstreams.h"
#include "libinstall/i7zdecompress.h"
#include "libinstall/itempath.h"

class C7zDecompressImpl : public I7zDecompress, public I7zDecompressCallBack {
 public:
  C7zDecompressImpl();
  ~C7zDecompressImpl() override;
  C7zDecompressImpl(const C7zDecompressImpl&) = delete;
  C7zDecompressImpl& operator=(const C7zDecompressImpl&) = delete;

  HRESULT SetProgressCallBack(I7zDecompressProgressCallBack* callback) override;
  HRESULT DecompressFile(const std::wstring& archivePath, const std::wstring& folder) override;
  HRESULT DecompressBuffer(const void* data, uint64_t size, const std::wstring& folder) override;
  HRESULT DecompressToMemory(const void* data, uint64_t size) override;
  HRESULT WriteMemoryFiles(const std::wstring& folder) override;
  void Cancel() override;
  void SetMemoryLimit(uint64_t bytes) override;
  void ExpectMemory(bool expected) override;

  HRESULT GetOutStream(UInt32 index, ISequentialOutStream** stream, Int32 askExtractMode) override;
  HRESULT SetOperationResult(Int32 opResult) override;

  // Bytes held by memory files not yet written out.
  uint64_t BufferedBytes() const { return budget_.used; }

 private:
  HRESULT SetOutputFolder(const std::wstring& folder);
  HRESULT OpenAndExtract(IInStream* stream);
  HRESULT CheckItems();
  HRESULT ItemName(UInt32 index, std::wstring* name);
  void RecordFailure(HRESULT hr);
  void ForgetCurrent();
  void FreeMemoryFiles();
  HRESULT CheckTargets(uint32_t* total);
  std::unique_ptr<MemoryFile> NextFinishedFile(HRESULT* stop);

  I7zDecompressProgressCallBack* progress_ = nullptr;
  int memoryMode_ = 0;
  std::wstring outFolder_;
  CMyComPtr<IInArchive> archive_;
  uint32_t itemCount_ = 0;

  // Shared by the decoding thread and a writer on another thread: the
  // buffered items (the writer takes them from the front once finished), the
  // names of all items, and where the decoding stands.
  std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::list<std::unique_ptr<MemoryFile>> memoryFiles_;
  std::vector<std::wstring> itemNames_;  // set once every name passed the check
  bool namesReady_ = false;
  bool memoryExpected_ = false;  // a DecompressToMemory is on its way
  bool memoryRunning_ = false;   // a DecompressToMemory is decoding

  HRESULT runResult_ = S_OK;       // first item failure of the running extraction
  HRESULT memoryResult_ = S_OK;    // outcome of the last DecompressToMemory
  MemoryFile* current_ = nullptr;  // memory mode: the item being buffered
  std::wstring currentName_;
  std::wstring currentPath_;             // disk mode: the file being written
  UtilFunc::CKnownFolders diskFolders_;  // disk mode: the folders made so far
  std::atomic<bool> cancel_{false};
  CMemoryBudget budget_;
};

namespace UtilFunc {
// Writes one buffered item into a new file. Items of 4 GiB or more fail; a
// failed file is removed.
HRESULT WriteMemoryFile(const std::wstring& path, const MemoryFile& file);
// An HRESULT as the log shows it: "0x80004005".
std::string HresultText(HRESULT hr);
}  // namespace UtilFunc
