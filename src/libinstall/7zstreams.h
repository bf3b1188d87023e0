#pragma once
// Adapters between our decompressor and 7-Zip's stream and callback
// interfaces. Reference-counted; each deletes itself on its last Release.
#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "libinstall/chunkpool.h"
#include "libinstall/i7zdecompress.h"

// 7-Zip's headers expect the OLE types already declared.
#include <windows.h>
#include <ole2.h>

#include "Common/MyCom.h"
#include "7zip/Archive/IArchive.h"

// One archive item buffered in memory: the chunks in write order.
struct MemoryFile {
  std::wstring name;  // the item path as the archive gives it
  uint64_t size = 0;  // sum of the chunk sizes
  std::list<std::vector<uint8_t>> chunks;
  bool isDir = false;
  bool complete = false;  // the reader reported the item whole
  bool finished = false;  // the reader's verdict arrived (whole or not)
};

// Bytes buffered so far against the cap set by SetMemoryLimit.
// The decoding thread adds, the writing thread takes away.
struct CMemoryBudget {
  uint64_t limit = UINT64_MAX;
  std::atomic<uint64_t> used{0};
};

// A read-only stream over a block of memory (the mapped installer image).
Z7_CLASS_IMP_IInStream(CInMemStream) public
    : CInMemStream(const void* data, uint64_t size, const std::atomic<bool>* cancel)
    : data_(static_cast<const uint8_t*>(data)), size_(size), cancel_(cancel) {}

private:
const uint8_t* data_;  // not owned
uint64_t pos_ = 0;
uint64_t size_;
const std::atomic<bool>* cancel_;
}
;

// Appends every write as a new chunk of its MemoryFile, in a buffer from the pool.
Z7_CLASS_IMP_COM_1(COutMemStream, ISequentialOutStream)
public:
COutMemStream(MemoryFile* file, CMemoryBudget* budget, CChunkPool* pool, const std::atomic<bool>* cancel)
    : file_(file), budget_(budget), pool_(pool), cancel_(cancel) {}

private:
MemoryFile* file_;  // owned by the decompressor's list
CMemoryBudget* budget_;
CChunkPool* pool_;
const std::atomic<bool>* cancel_;
}
;

// What the archive reader's extract callback forwards to.
class I7zDecompressCallBack {
 public:
  virtual ~I7zDecompressCallBack() {}
  virtual HRESULT GetOutStream(UInt32 index, ISequentialOutStream** stream, Int32 askExtractMode) = 0;
  // The reader's verdict on the item last handed out (NExtract::NOperationResult).
  virtual HRESULT SetOperationResult(Int32 opResult) = 0;
};

// The archive reader's extract callback, forwarded to I7zDecompressCallBack.
Z7_CLASS_IMP_COM_1(CExtractCallbackBridge, IArchiveExtractCallback)
Z7_IFACE_COM7_IMP(IProgress)
public:
CExtractCallbackBridge(I7zDecompressCallBack* target, const std::atomic<bool>* cancel)
    : target_(target), cancel_(cancel) {}

private:
I7zDecompressCallBack* target_;  // not owned
const std::atomic<bool>* cancel_;
}
;
