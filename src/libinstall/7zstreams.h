#pragma once
// Adapters between our decompressor and 7-Zip's stream and callback
// interfaces. Reference-counted; each deletes itself on its last Release.
#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "common/handles.h"
#include "libinstall/chunkpool.h"
#include "libinstall/i7zdecompress.h"

// 7-Zip's headers expect the OLE types already declared.
#include <windows.h>
#include <ole2.h>

#include "Common/MyCom.h"
#include "7zip/Archive/IArchive.h"

// One archive item buffered in memory: the chunks in write order.
struct MemoryFile {
  std::wstring name;   // the item path as the archive gives it
  uint32_t index = 0;  // in the archive
  uint64_t size = 0;   // sum of the chunk sizes
  uint64_t held = 0;   // what the chunks hold: a buffer takes its whole size class
  std::list<std::vector<uint8_t>> chunks;
  bool isDir = false;
  bool complete = false;  // the reader reported the item whole
  bool finished = false;  // the reader's verdict arrived (whole or not)
  // Not decoded: this installed file has the item's size and CRC already.
  std::wstring installed;
};

// Bytes the buffers hold so far against the cap set by SetMemoryLimit.
// The decoding thread adds, the writing thread takes away.
struct CMemoryBudget {
  uint64_t limit = UINT64_MAX;
  std::atomic<uint64_t> used{0};
};

// A read-only stream over a block of memory.
Z7_CLASS_IMP_IInStream(CInMemStream)
public:
CInMemStream(const void* data, uint64_t size, const std::atomic<bool>* cancel)
    : data_(static_cast<const uint8_t*>(data)), size_(size), cancel_(cancel) {}

private:
const uint8_t* data_;  // not owned
uint64_t pos_ = 0;
uint64_t size_;
const std::atomic<bool>* cancel_;
}
;

// A read-only stream over an archive inside a file mapping, seen through a
// view of about `window` bytes that moves along with the reads: a package of
// several GiB never takes more address space than that.
Z7_CLASS_IMP_IInStream(CMappedWindowStream)
public:
CMappedWindowStream(const MappedArchive& archive, const std::atomic<bool>* cancel)
    : mapping_(archive.mapping),
      offset_(archive.offset),
      size_(archive.size),
      window_(archive.window),
      cancel_(cancel) {}

private:
// Maps the view so that it holds the byte at stream position `pos`.
HRESULT MoveWindow(uint64_t pos);

HANDLE mapping_;  // not owned
uint64_t offset_;
uint64_t size_;
uint64_t window_;
const std::atomic<bool>* cancel_;
uint64_t pos_ = 0;
UtilFunc::CMapView view_;
const uint8_t* viewBase_ = nullptr;  // the byte at stream position viewStart_
uint64_t viewStart_ = 0;
uint64_t viewSize_ = 0;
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
