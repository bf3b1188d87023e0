#pragma once
// The decompression layer: a 7z archive unpacked into a folder or into
// memory. Our own interface: 7-Zip's types stay behind it, in the 7z*
// sources, so that the engine's headers never pull them in.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Progress types of OnDecompressProgress / OnExtractProgress.
enum {
  ExtractTypeBuffered = 1,  // item is about to be buffered in memory
  ExtractTypeWritten = 2,   // buffered item has been written to disk
};

class I7zDecompressProgressCallBack {
 public:
  virtual ~I7zDecompressProgressCallBack() {}
  virtual void OnDecompressProgress(int type, uint32_t total, uint32_t index, const std::wstring& name) = 0;
};

// An archive at `offset` of a read-only file mapping, `size` bytes long, read
// through a view of at most about `window` bytes that moves as reading
// advances (plus the allocation granularity the view's start is rounded to).
struct MappedArchive {
  HANDLE mapping = nullptr;  // not owned; must outlive the call
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t window = 64ull << 20;
};

// An item left out of the write-out: where it would have gone, and the
// installed file that holds its bytes.
struct UnchangedFile {
  std::wstring path;
  std::wstring installed;
};

// Every Decompress* call answers S_OK only when each item came out whole;
// otherwise the first failure (open error, bad item name, data or CRC error,
// unsupported method, write failure, E_OUTOFMEMORY, E_ABORT). A damaged item
// stops every decoder; a file that cannot be written does not.
class I7zDecompress {
 public:
  virtual ~I7zDecompress() {}
  virtual HRESULT SetProgressCallBack(I7zDecompressProgressCallBack* callback) = 0;
  virtual HRESULT DecompressFile(const std::wstring& archivePath, const std::wstring& folder) = 0;
  virtual HRESULT DecompressBuffer(const void* data, uint64_t size, const std::wstring& folder) = 0;
  virtual HRESULT DecompressToMemory(const void* data, uint64_t size) = 0;
  // The same two over a mapped archive; each decoder has a window of its own.
  virtual HRESULT DecompressMapped(const MappedArchive& archive, const std::wstring& folder) = 0;
  virtual HRESULT DecompressMappedToMemory(const MappedArchive& archive) = 0;
  // Writes the buffered items into `folder` and frees each once written. It
  // may run on another thread while DecompressToMemory is still decoding: it
  // then writes every item as soon as the reader has finished it and returns
  // when the decoding has ended (E_ABORT at once on Cancel). E_FAIL when no
  // DecompressToMemory ran or is expected.
  virtual HRESULT WriteMemoryFiles(const std::wstring& folder) = 0;
  // Announces (true) that DecompressToMemory is about to be called on another
  // thread, so that a WriteMemoryFiles arriving first waits for it; false
  // withdraws the announcement when that call will not come.
  virtual void ExpectMemory(bool expected) = 0;
  // Makes a running decompression stop soon with E_ABORT; any thread may call it.
  virtual void Cancel() = 0;
  // Caps the bytes DecompressToMemory may buffer; beyond it the buffering
  // fails with E_OUTOFMEMORY as a real allocation failure would.
  virtual void SetMemoryLimit(uint64_t bytes) = 0;
  // How many blocks are decoded at once: 0 (the default) one per processor;
  // never more than the archive has blocks.
  virtual void SetDecoderCount(unsigned count) = 0;
  // What the blocks decoded at once may hold together (each counts its
  // size); a larger block is decoded alone.
  virtual void SetDecoderBudget(uint64_t bytes) = 0;
  // Folders of installed versions: WriteMemoryFiles leaves out an item
  // whose bytes the file at its place in one of them holds already, and
  // lists it in TakeUnchangedFiles. Set while DecompressToMemory runs (or
  // before it), the decoders skip an item whose installed file has its size
  // and CRC: a repair or an upgrade decodes only what changed. Once set they
  // are the install's: a later call may not name others.
  virtual void SetCompareFolders(std::vector<std::wstring> folders) = 0;
  // The items the last WriteMemoryFiles left out.
  virtual std::vector<UnchangedFile> TakeUnchangedFiles() = 0;
};

// The decompressor over 7-Zip's 7z reader.
std::unique_ptr<I7zDecompress> Create7zDecompress();
