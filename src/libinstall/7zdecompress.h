#pragma once
// C7zDecompressImpl: I7zDecompress over 7-Zip's 7z archive handler, with the
// LZMA and BCJ2 decoders as the only registered methods.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/handles.h"
#include "libinstall/7zstreams.h"
#include "libinstall/archivedigest.h"
#include "libinstall/blockplan.h"
#include "libinstall/i7zdecompress.h"
#include "libinstall/itempath.h"

class C7zDecompressImpl;

// What one decoder does with the items the reader hands it: where each goes,
// and what becomes of the item under way when the reader stops.
class CItemSink : public I7zDecompressCallBack {
 public:
  // `halt` stops this decoder (its reader, its streams and its reports).
  CItemSink(C7zDecompressImpl* owner, std::atomic<bool>* halt) : owner_(owner), halt_(halt) {}
  HRESULT GetOutStream(UInt32 index, ISequentialOutStream** stream, Int32 askExtractMode) override;
  HRESULT SetOperationResult(Int32 opResult) override;
  // An item cut off by a stop has no verdict: it is incomplete, and its file
  // must not pass for a good one.
  void DropUnfinished();
  // The item last handed out.
  UInt32 Current() const { return index_; }
  // A new run begins at `first`: a failure before its first item is handed
  // out is that run's.
  void BeginRun(UInt32 first) { index_ = first; }

 private:
  void Forget();

  C7zDecompressImpl* owner_;
  std::atomic<bool>* halt_;
  UInt32 index_ = 0xFFFFFFFFu;     // none yet
  MemoryFile* current_ = nullptr;  // memory mode: the item being buffered
  std::wstring currentPath_;       // disk mode: the file being written
  UtilFunc::CKnownFolders folders_;
};

// How the last extraction was decoded.
struct DecodeStats {
  unsigned decoders = 0;        // decoders it ran
  unsigned peakRuns = 0;        // most runs of blocks decoded at once
  uint64_t peakSharedCost = 0;  // most budget held while several ran
  uint32_t skipped = 0;         // items an installed file held already: not decoded
};

class C7zDecompressImpl : public I7zDecompress {
 public:
  C7zDecompressImpl();
  ~C7zDecompressImpl() override;
  C7zDecompressImpl(const C7zDecompressImpl&) = delete;
  C7zDecompressImpl& operator=(const C7zDecompressImpl&) = delete;

  HRESULT SetProgressCallBack(I7zDecompressProgressCallBack* callback) override;
  HRESULT DecompressFile(const std::wstring& archivePath, const std::wstring& folder) override;
  HRESULT DecompressBuffer(const void* data, uint64_t size, const std::wstring& folder) override;
  HRESULT DecompressToMemory(const void* data, uint64_t size) override;
  HRESULT DecompressMapped(const MappedArchive& archive, const std::wstring& folder) override;
  HRESULT DecompressMappedToMemory(const MappedArchive& archive) override;
  HRESULT WriteMemoryFiles(const std::wstring& folder) override;
  void Cancel() override;
  void SetMemoryLimit(uint64_t bytes) override;
  void ExpectMemory(bool expected) override;
  void SetDecoderCount(unsigned count) override { decoderCount_ = count; }
  void SetDecoderBudget(uint64_t bytes) override { decoderBudget_ = bytes; }
  void SetCompareFolders(std::vector<std::wstring> folders) override;
  std::vector<UnchangedFile> TakeUnchangedFiles() override { return std::move(unchanged_); }

  // Where a test makes an allocation fail (by throwing from the hook).
  enum class FaultPoint { HelperStart, HelperOpen, Decode };
  void SetFaultHook(std::function<void(FaultPoint)> hook) { faultHook_ = std::move(hook); }

  // Bytes held by memory files not yet written out.
  uint64_t BufferedBytes() const { return budget_.used; }
  DecodeStats LastDecodeStats() const;

 private:
  friend class CItemSink;
  static const UInt32 kUnknownItem = 0xFFFFFFFFu;
  // Each decoder reads through a stream of its own over the same archive.
  using StreamOpener = std::function<HRESULT(IInStream**)>;

  StreamOpener MemoryOpener(const void* data, uint64_t size);
  StreamOpener MappedOpener(const MappedArchive& archive);
  HRESULT DiskExtract(const std::wstring& folder, const StreamOpener& open);
  HRESULT MemoryExtract(const StreamOpener& open);
  HRESULT SetOutputFolder(const std::wstring& folder);
  void Fault(FaultPoint point);
  HRESULT OpenAndExtract(const StreamOpener& open);
  HRESULT CheckItems(std::vector<UtilFunc::ItemBlock>* blocks);
  HRESULT ItemName(UInt32 index, std::wstring* name);
  HRESULT ExtractAll(const StreamOpener& open, const std::vector<UtilFunc::ItemBlock>& blocks);
  HRESULT ExtractParallel(const StreamOpener& open, const std::vector<UtilFunc::BlockBatch>& batches,
                          unsigned decoders);
  // Records the run's first failure; with stopAll every decoder stops soon.
  // Of several failures, the one of the item earliest in the archive wins,
  // whichever came first in time; a stop (E_ABORT) never beats a failure.
  void RecordFailure(HRESULT hr, bool stopAll, UInt32 item = kUnknownItem);
  HRESULT FirstFailure();
  UInt32 FirstFailureItem();
  HRESULT ReportBuffered(UInt32 index, const std::atomic<bool>& halt);
  void WaitForWriter(const std::atomic<bool>& halt);
  void SetWriterActive(bool active);
  void FreeMemoryFiles();
  HRESULT CheckTargets(uint32_t* total);
  std::unique_ptr<MemoryFile> NextFinishedFile(HRESULT* stop);
  HRESULT WriteOut(const std::wstring& folder);
  // Whether an installed file holds the item's bytes already (then listed
  // as unchanged); false when it is to be written.
  bool Unchanged(const std::wstring& path, const MemoryFile& file);
  // The items of `items` still to be decoded: those an installed file holds
  // already (size and CRC) go to the writer as such, undecoded, once the
  // archive's digest is being checked; without a digest, all of them.
  std::vector<UInt32> StillToDecode(const std::vector<UInt32>& items, const std::atomic<bool>& halt);

  I7zDecompressProgressCallBack* progress_ = nullptr;
  int memoryMode_ = 0;
  std::wstring outFolder_;
  std::vector<std::wstring> compareFolders_;  // the writer's
  std::vector<UnchangedFile> unchanged_;
  CMyComPtr<IInArchive> archive_;
  uint32_t itemCount_ = 0;
  unsigned decoderCount_ = 0;
  uint64_t decoderBudget_;

  // Set before the decoders start, read-only while they run.
  std::vector<std::wstring> names_;
  std::vector<bool> dirs_;
  std::vector<uint64_t> sizes_;
  std::vector<uint32_t> crcs_;
  std::vector<bool> crcKnown_;
  // A memory extraction's archive and its digest, if it has one: skipping
  // items starts the check, and the extraction fails unless it holds.
  const StreamOpener* opener_ = nullptr;
  bool hasDigest_ = false;
  UtilFunc::ArchiveDigest digest_;
  std::unique_ptr<UtilFunc::CArchiveDigestCheck> digestCheck_;

  // Shared by the decoding threads and a writer on another thread: the
  // buffered items (the writer takes each once finished), the names of all
  // items, and where the decoding stands.
  std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::list<std::unique_ptr<MemoryFile>> memoryFiles_;
  std::vector<std::wstring> itemNames_;    // set once every name passed the check
  std::vector<std::wstring> skipFolders_;  // the compare folders, for the decoders
  bool namesReady_ = false;
  bool memoryExpected_ = false;  // a DecompressToMemory is on its way
  bool memoryRunning_ = false;   // a DecompressToMemory is decoding
  bool writerActive_ = false;    // a WriteMemoryFiles takes the items as they finish
  uint64_t finishedBytes_ = 0;   // finished items the writer has yet to take

  HRESULT memoryResult_ = S_OK;  // outcome of the last DecompressToMemory
  std::atomic<bool> cancel_{false};
  std::atomic<bool> stop_{false};  // the decoders are to stop: a cancel or a failure

  mutable std::mutex failLock_;
  HRESULT firstFailure_ = S_OK;
  UInt32 firstFailureItem_ = kUnknownItem;
  // Of the parallel run under way: its gate, each decoder's run and stop,
  // and the run of each item. A failure stops only the decoders of later
  // runs, so that one earlier in the archive is still found.
  struct CDecoderSlot {
    std::atomic<size_t> run{0};  // the archive position of the run it decodes
    std::atomic<bool> halt{false};
  };
  UtilFunc::CDecoderGate* gate_ = nullptr;
  std::vector<CDecoderSlot>* slots_ = nullptr;
  const std::vector<size_t>* runOf_ = nullptr;
  DecodeStats stats_;
  std::function<void(FaultPoint)> faultHook_;

  std::mutex progressLock_;  // reports leave one at a time, in rising order
  uint32_t buffered_ = 0;

  CMemoryBudget budget_;
  CChunkPool chunkPool_;  // buffers of written items, for the next ones
};

namespace UtilFunc {
// Writes one buffered item into a new file. Items of 4 GiB or more fail; a
// failed file is removed. A raised `cancel` stops it between two chunks
// (E_ABORT), so that a large file on a slow disk does not hold a cancel up.
HRESULT WriteMemoryFile(const std::wstring& path, const MemoryFile& file, const std::atomic<bool>* cancel = nullptr);
// Whether the file at `path` holds exactly the buffered item's bytes. Asked
// for deletion too: a file another program holds without delete sharing
// fails, as a name of it could not be removed again.
bool SameAsMemoryFile(const std::wstring& path, const MemoryFile& file);
// The installed file at `path` opened to be compared, if it has `size` bytes;
// opened as SameAsMemoryFile opens it. Empty otherwise.
CHandle OpenInstalledOfSize(const std::wstring& path, uint64_t size);
// An HRESULT as the log shows it: "0x80004005".
std::string HresultText(HRESULT hr);
}  // namespace UtilFunc
