#include "libinstall/7zdecompress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "common/exceptionguard.h"
#include "common/handles.h"
#include "common/installpaths.h"
#include "common/log.h"
#include "common/utilfunc.h"
#include "libinstall/itempath.h"

#include "../C/7zCrc.h"
#include "7zip/Archive/7z/7zHandler.h"
#include "7zip/Common/FileStreams.h"
#include "7zip/Common/RegisterCodec.h"
#include "7zip/Common/StreamUtils.h"
#include "7zip/Compress/Bcj2Coder.h"
#include "7zip/Compress/LzmaDecoder.h"
#include "Windows/PropVariant.h"

namespace {

const uint64_t kMaxCheckStartPosition = 0x400000;
const uint64_t kMaxItemSize = 0xFFFFFFFFull;  // write-out maps files with 32-bit sizes
// What the blocks decoded at once may hold together by default: room for a
// few decoders beside the buffered payload in a 32-bit process.
const uint64_t kDefaultDecoderBudget = 256ull << 20;
// While a writer takes the items, decoders faster than it wait once this much
// is finished and waiting for it, rather than hold the payload twice over.
const uint64_t kWriteBacklog = 64ull << 20;

void* CreateLzmaDecoder() { return static_cast<ICompressCoder*>(new NCompress::NLzma::CDecoder); }
void* CreateBcj2Decoder() { return static_cast<ICompressCoder2*>(new NCompress::NBcj2::CDecoder); }

// The package is LZMA behind BCJ2; nothing else is accepted.
const CCodecInfo kLzmaCodec = {CreateLzmaDecoder, nullptr, 0x30101, "LZMA", 1, false};
const CCodecInfo kBcj2Codec = {CreateBcj2Decoder, nullptr, 0x303011B, "BCJ2", 4, false};

void EnsureLibraryTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    CrcGenerateTable();
    RegisterCodec(&kLzmaCodec);
    RegisterCodec(&kBcj2Codec);
  });
}

HRESULT ItemResultCode(Int32 opResult) {
  return opResult == NArchive::NExtract::NOperationResult::kUnsupportedMethod ? E_NOTIMPL
                                                                              : HRESULT_FROM_WIN32(ERROR_CRC);
}

// A reader of the archive: one per decoder, as a reader decodes one block at a time.
HRESULT OpenReader(IInStream* stream, IInArchive** reader) {
  CMyComPtr<IInArchive> archive = new NArchive::N7z::CHandler;
  // One decoding thread per block instead of one per BCJ2 input stream: the
  // hand-offs between those threads cost more than they gain (every wait is
  // a server call under Wine); the blocks themselves are spread over threads.
  CMyComPtr<ISetProperties> props;
  archive.QueryInterface(IID_ISetProperties, &props);
  if (props) {
    const wchar_t* names[] = {L"mtf"};
    NWindows::NCOM::CPropVariant values[1];
    values[0] = false;
    props->SetProperties(names, values, 1);
  }
  if (stream) {
    const UInt64 maxCheck = kMaxCheckStartPosition;
    HRESULT hr = archive->Open(stream, &maxCheck, nullptr);
    if (hr != S_OK) {
      archive->Close();
      return hr == S_FALSE ? E_FAIL : hr;  // S_FALSE: not a 7z archive
    }
  }
  *reader = archive.Detach();
  return S_OK;
}

unsigned ProcessorCount() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

// Files are made new and replaced only when one is already there: under Wine
// a replace truncates even a new file, and ext4 then writes the file out on
// its close, a synchronous flush for every file of a fresh staging folder.
HANDLE CreateOutputFile(const std::wstring& path) {
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS}) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

std::wstring ParentFolder(const std::wstring& path) {
  const size_t cut = path.rfind(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

}  // namespace

namespace UtilFunc {

std::string HresultText(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// Plain sequential WriteFile of the chunks, not a writable mapping: the same
// bytes on disk, but no page faults and no mapping setup per file; under Wine
// it writes the benchmark payload in about half the time.
HRESULT WriteMemoryFile(const std::wstring& path, const MemoryFile& file, const std::atomic<bool>* cancel) {
  if (file.size > kMaxItemSize) {
    TLOG_ERROR << "文件超过4GB,无法写入:" << LogText(path);
    return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  }
  uint64_t buffered = 0;
  for (const auto& chunk : file.chunks) buffered += chunk.size();
  if (buffered != file.size) {
    TLOG_ERROR << "缓存数据与文件大小不符:" << LogText(path);
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
  DWORD err = 0;
  {
    CHandle out(CreateOutputFile(path));
    if (!out) {
      err = GetLastError();
      TLOG_ERROR << "创建文件失败:" << LogText(path) << ",last error:" << err;
      return UtilFunc::ErrorToHresult(err);
    }
    for (const auto& chunk : file.chunks) {
      if (cancel && *cancel) {
        out.reset();
        DeleteFileW(path.c_str());
        return E_ABORT;
      }
      DWORD written = 0;
      // Chunks come from single stream writes, so each fits a DWORD.
      if (!WriteFile(out.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) ||
          written != chunk.size()) {
        err = GetLastError();
        if (!err) err = ERROR_DISK_FULL;  // a short write without an error code: no room left
        TLOG_ERROR << "写入文件失败:" << LogText(path) << ",last error:" << err;
        break;
      }
    }
    if (!err) return S_OK;
  }
  DeleteFileW(path.c_str());  // a half-written file must not pass for a good one
  return UtilFunc::ErrorToHresult(err);
}

CHandle OpenInstalledOfSize(const std::wstring& path, uint64_t size) {
  // With DELETE access: a file held against moving is no file to keep.
  CHandle in(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER actual = {};
  if (!in || !GetFileSizeEx(in.get(), &actual) || static_cast<uint64_t>(actual.QuadPart) != size) in.reset();
  return in;
}

bool SameAsMemoryFile(const std::wstring& path, const MemoryFile& file) {
  const CHandle in = OpenInstalledOfSize(path, file.size);
  if (!in) return false;
  std::vector<uint8_t> buffer;
  for (const auto& chunk : file.chunks) {
    buffer.resize(chunk.size());
    size_t got = 0;
    while (got < chunk.size()) {
      DWORD read = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(chunk.size() - got, 1u << 30));
      if (!ReadFile(in.get(), buffer.data() + got, want, &read, nullptr) || read == 0) return false;
      got += read;
    }
    if (memcmp(buffer.data(), chunk.data(), chunk.size())) return false;
  }
  return true;
}

}  // namespace UtilFunc

namespace {

// Whether the file at `path` has this size and CRC-32 (as the archive stores
// them).
bool HasSizeAndCrc(const std::wstring& path, uint64_t size, uint32_t crc, std::vector<uint8_t>* buffer) {
  const UtilFunc::CHandle in = UtilFunc::OpenInstalledOfSize(path, size);
  if (!in) return false;
  buffer->resize(1u << 20);
  UInt32 value = CRC_INIT_VAL;
  for (uint64_t left = size; left;) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, buffer->size()));
    if (!ReadFile(in.get(), buffer->data(), want, &read, nullptr) || read == 0) return false;
    value = CrcUpdate(value, buffer->data(), read);
    left -= read;
  }
  return CRC_GET_DIGEST(value) == crc;
}

// Reads `stream` at any offset; the reader holds a reference of its own.
UtilFunc::ImageReader StreamReader(IInStream* stream) {
  CMyComPtr<IInStream> held(stream);
  return [held](uint64_t offset, uint8_t* out, uint32_t n) {
    return held->Seek(static_cast<Int64>(offset), STREAM_SEEK_SET, nullptr) == S_OK &&
           ReadStream_FALSE(held, out, n) == S_OK;
  };
}

}  // namespace

std::unique_ptr<I7zDecompress> Create7zDecompress() { return std::make_unique<C7zDecompressImpl>(); }

C7zDecompressImpl::C7zDecompressImpl() : decoderBudget_(kDefaultDecoderBudget) {
  EnsureLibraryTables();
  OpenReader(nullptr, &archive_);
}

C7zDecompressImpl::~C7zDecompressImpl() {
  archive_.Release();
  FreeMemoryFiles();
}

HRESULT C7zDecompressImpl::SetProgressCallBack(I7zDecompressProgressCallBack* callback) {
  progress_ = callback;
  return S_OK;
}

void C7zDecompressImpl::Cancel() {
  cancel_ = true;
  RecordFailure(E_ABORT, true);  // wakes a waiting writer too
}

void C7zDecompressImpl::ExpectMemory(bool expected) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    memoryExpected_ = expected;
  }
  queueChanged_.notify_all();
}

void C7zDecompressImpl::SetMemoryLimit(uint64_t bytes) { budget_.limit = bytes; }

DecodeStats C7zDecompressImpl::LastDecodeStats() const {
  std::lock_guard<std::mutex> lock(failLock_);
  return stats_;
}

void C7zDecompressImpl::FreeMemoryFiles() {
  std::lock_guard<std::mutex> lock(queueLock_);
  // A file the writer holds is not in the list: it gives back its own bytes.
  for (const auto& file : memoryFiles_) budget_.used -= file->held;
  memoryFiles_.clear();
  finishedBytes_ = 0;
}

HRESULT C7zDecompressImpl::SetOutputFolder(const std::wstring& folder) {
  outFolder_ = folder;
  if (outFolder_.empty() || outFolder_.back() != L'\\') outFolder_ += L'\\';
  if (!UtilFunc::CreateFolderTree(outFolder_)) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "创建目录失败:" << UtilFunc::LogText(outFolder_) << ",last error:" << err;
    return UtilFunc::ErrorToHresult(err);
  }
  return S_OK;
}

HRESULT C7zDecompressImpl::DecompressFile(const std::wstring& archivePath, const std::wstring& folder) {
  return DiskExtract(folder, [&archivePath](IInStream** stream) -> HRESULT {
    CInFileStream* fileSpec = new CInFileStream;
    CMyComPtr<IInStream> file(fileSpec);
    if (!fileSpec->Open(archivePath.c_str())) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "打开安装包失败:" << UtilFunc::LogText(archivePath) << ",last error:" << err;
      return UtilFunc::ErrorToHresult(err);
    }
    *stream = file.Detach();
    return S_OK;
  });
}

C7zDecompressImpl::StreamOpener C7zDecompressImpl::MemoryOpener(const void* data, uint64_t size) {
  return [this, data, size](IInStream** stream) -> HRESULT {
    CMyComPtr<IInStream> mem(new CInMemStream(data, size, &stop_));
    *stream = mem.Detach();
    return S_OK;
  };
}

C7zDecompressImpl::StreamOpener C7zDecompressImpl::MappedOpener(const MappedArchive& archive) {
  return [this, archive](IInStream** stream) -> HRESULT {
    CMyComPtr<IInStream> mapped(new CMappedWindowStream(archive, &stop_));
    *stream = mapped.Detach();
    return S_OK;
  };
}

HRESULT C7zDecompressImpl::DecompressBuffer(const void* data, uint64_t size, const std::wstring& folder) {
  return DiskExtract(folder, MemoryOpener(data, size));
}

HRESULT C7zDecompressImpl::DecompressMapped(const MappedArchive& archive, const std::wstring& folder) {
  return DiskExtract(folder, MappedOpener(archive));
}

HRESULT C7zDecompressImpl::DecompressToMemory(const void* data, uint64_t size) {
  return MemoryExtract(MemoryOpener(data, size));
}

HRESULT C7zDecompressImpl::DecompressMappedToMemory(const MappedArchive& archive) {
  return MemoryExtract(MappedOpener(archive));
}

HRESULT C7zDecompressImpl::DiskExtract(const std::wstring& folder, const StreamOpener& open) {
  return UtilFunc::Guarded("解压安装包", [&] {
    memoryMode_ = 0;
    unchanged_.clear();  // every item is written here, whatever an earlier pass left out
    HRESULT hr = SetOutputFolder(folder);
    if (FAILED(hr)) return hr;
    return OpenAndExtract(open);
  });
}

HRESULT C7zDecompressImpl::MemoryExtract(const StreamOpener& open) {
  FreeMemoryFiles();
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    memoryMode_ = 1;
    memoryExpected_ = false;
    memoryRunning_ = true;
    namesReady_ = false;
    chunkPool_.Keep(CChunkPool::kDefaultKeep);
    itemNames_.clear();
  }
  queueChanged_.notify_all();
  const HRESULT hr = UtilFunc::Guarded("预解压安装包", [&] { return OpenAndExtract(open); });
  // Out of memory, half a payload is worth nothing: give it all back.
  if (hr == E_OUTOFMEMORY) FreeMemoryFiles();
  // Nothing decodes into kept buffers any more. Freed here, beside a writer
  // still at work, instead of at the end of the install.
  chunkPool_.Keep(0);
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    memoryResult_ = hr;
    memoryRunning_ = false;
  }
  queueChanged_.notify_all();
  return hr;
}

HRESULT C7zDecompressImpl::ItemName(UInt32 index, std::wstring* name) {
  NWindows::NCOM::CPropVariant prop;
  HRESULT hr = archive_->GetProperty(index, kpidPath, &prop);
  if (FAILED(hr)) return hr;
  name->assign(prop.vt == VT_BSTR && prop.bstrVal ? prop.bstrVal : L"");
  // The reader hands a stored backslash over as a private character; for us
  // it is a separator like "/".
  for (wchar_t& c : *name)
    if (c == WCHAR_IN_FILE_NAME_BACKSLASH_REPLACEMENT) c = L'\\';
  return S_OK;
}

// Every name and size is checked before the first byte is decoded, so a bad
// package leaves nothing behind.
HRESULT C7zDecompressImpl::CheckItems(std::vector<UtilFunc::ItemBlock>* blocks) {
  std::vector<std::wstring> names;
  std::vector<bool> dirs, crcKnown;
  std::vector<uint64_t> sizes;
  std::vector<uint32_t> crcs;
  names.reserve(itemCount_);
  dirs.reserve(itemCount_);
  blocks->assign(itemCount_, UtilFunc::ItemBlock());
  for (UInt32 i = 0; i < itemCount_; ++i) {
    std::wstring name, path;
    HRESULT hr = ItemName(i, &name);
    if (FAILED(hr)) return hr;
    const bool ok =
        memoryMode_ ? UtilFunc::IsSafeArchiveItemName(name) : UtilFunc::ResolveArchiveItemPath(outFolder_, name, &path);
    if (!ok) {
      TLOG_ERROR << "安装包内文件名非法:" << UtilFunc::LogText(name);
      return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    }
    NWindows::NCOM::CPropVariant size, dir, block, method, packed, crc;
    hr = archive_->GetProperty(i, kpidSize, &size);
    if (SUCCEEDED(hr)) hr = archive_->GetProperty(i, kpidCRC, &crc);
    if (SUCCEEDED(hr)) hr = archive_->GetProperty(i, kpidPackSize, &packed);
    if (SUCCEEDED(hr)) hr = archive_->GetProperty(i, kpidIsDir, &dir);
    if (SUCCEEDED(hr)) hr = archive_->GetProperty(i, kpidBlock, &block);
    if (SUCCEEDED(hr)) hr = archive_->GetProperty(i, kpidMethod, &method);
    if (FAILED(hr)) return hr;
    if (method.vt == VT_BSTR && method.bstrVal) (*blocks)[i].coderMemory = UtilFunc::CoderMemory(method.bstrVal);
    if (size.vt == VT_UI8 && size.uhVal.QuadPart > kMaxItemSize) {
      TLOG_ERROR << "安装包内文件超过4GB:" << UtilFunc::LogText(name);
      return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    if (size.vt == VT_UI8) (*blocks)[i].size = size.uhVal.QuadPart;
    if (block.vt == VT_UI4) (*blocks)[i].block = block.ulVal;
    if (packed.vt == VT_UI8) (*blocks)[i].packed = packed.uhVal.QuadPart;
    names.push_back(name);
    dirs.push_back(dir.vt == VT_BOOL && dir.boolVal != VARIANT_FALSE);
    sizes.push_back((*blocks)[i].size);
    crcKnown.push_back(crc.vt == VT_UI4);
    crcs.push_back(crc.vt == VT_UI4 ? crc.ulVal : 0);
  }
  names_ = names;
  dirs_.swap(dirs);
  sizes_.swap(sizes);
  crcs_.swap(crcs);
  crcKnown_.swap(crcKnown);
  if (memoryMode_) {
    // A writer waits for these to settle every target before the first write.
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      itemNames_.swap(names);
      namesReady_ = true;
    }
    queueChanged_.notify_all();
  }
  return S_OK;
}

HRESULT C7zDecompressImpl::OpenAndExtract(const StreamOpener& open) {
  {
    std::lock_guard<std::mutex> lock(failLock_);
    firstFailure_ = S_OK;
    firstFailureItem_ = kUnknownItem;
    stop_ = cancel_.load();
    stats_ = DecodeStats();
  }
  {
    std::lock_guard<std::mutex> lock(progressLock_);
    buffered_ = 0;
  }
  itemCount_ = 0;
  CMyComPtr<IInStream> stream;
  HRESULT hr = open(&stream);
  if (FAILED(hr)) return hr;
  UInt64 streamSize = 0;
  hasDigest_ = memoryMode_ && stream->Seek(0, STREAM_SEEK_END, &streamSize) == S_OK &&
               UtilFunc::FindArchiveDigest(StreamReader(stream), streamSize, &digest_);
  // The reader takes the archive from where the stream stands.
  hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  opener_ = &open;
  digestCheck_ = std::make_unique<UtilFunc::CArchiveDigestCheck>();
  const UInt64 maxCheck = kMaxCheckStartPosition;
  hr = archive_->Open(stream, &maxCheck, nullptr);
  if (hr != S_OK) {
    archive_->Close();
    if (hr == S_FALSE) hr = E_FAIL;  // not a 7z archive
    if (hr == E_ABORT)
      TLOG_INFO << "解压已取消";  // asked for, no fault
    else
      TLOG_ERROR << "打开安装包失败,错误码:" << UtilFunc::HresultText(hr);
    return hr;
  }
  UInt32 count = 0;
  hr = archive_->GetNumberOfItems(&count);
  if (FAILED(hr) || count == 0) {
    archive_->Close();
    TLOG_ERROR << "安装包为空";
    return FAILED(hr) ? hr : E_FAIL;
  }
  itemCount_ = count;
  std::vector<UtilFunc::ItemBlock> blocks;
  hr = CheckItems(&blocks);
  if (SUCCEEDED(hr)) hr = ExtractAll(open, blocks);
  archive_->Close();
  // Items left undecoded are as good as the archive they were not read from.
  const HRESULT vouched = digestCheck_->Wait();
  digestCheck_.reset();
  opener_ = nullptr;
  // Named once: damage a decoder met is logged already.
  if (FAILED(vouched) && vouched != E_ABORT && SUCCEEDED(FirstFailure())) {
    TLOG_ERROR << "安装包校验失败:内容与其摘要不符";
    RecordFailure(vouched, true);
  }
  // The first real failure, not the stops it caused in the other decoders.
  const HRESULT first = FirstFailure();
  if (cancel_) {
    hr = E_ABORT;
  } else if (FAILED(first)) {
    hr = first;
  }
  if (hr == E_ABORT && cancel_) {
    TLOG_INFO << "解压已取消";
  } else if (FAILED(hr)) {
    TLOG_ERROR << "解压安装包失败,错误码:" << UtilFunc::HresultText(hr);
  }
  return hr;
}

HRESULT C7zDecompressImpl::ExtractAll(const StreamOpener& open, const std::vector<UtilFunc::ItemBlock>& blocks) {
  const unsigned decoders = UtilFunc::DecoderCount(ProcessorCount(), decoderCount_, UtilFunc::CountBlocks(blocks));
  if (decoders > 1) return ExtractParallel(open, UtilFunc::PlanBatches(blocks, decoders), decoders);
  {
    std::lock_guard<std::mutex> lock(failLock_);
    stats_.decoders = 1;
  }
  // One decoder: the whole archive in one pass of the reader already open.
  std::vector<UInt32> indices(itemCount_);
  for (UInt32 i = 0; i < itemCount_; ++i) indices[i] = i;
  indices = StillToDecode(indices, stop_);
  if (indices.empty()) return S_OK;
  CItemSink sink(this, &stop_);
  CMyComPtr<IArchiveExtractCallback> bridge(new CExtractCallbackBridge(&sink, &stop_));
  const HRESULT hr = archive_->Extract(indices.data(), static_cast<UInt32>(indices.size()), 0, bridge);
  sink.DropUnfinished();
  return hr;
}

namespace {

// Joins the started helpers however the caller leaves: a thread destroyed
// while joinable ends the process.
class CJoinOnExit {
 public:
  explicit CJoinOnExit(std::vector<std::thread>* threads) : threads_(threads) {}
  ~CJoinOnExit() {
    for (std::thread& t : *threads_)
      if (t.joinable()) t.join();
  }
  CJoinOnExit(const CJoinOnExit&) = delete;
  CJoinOnExit& operator=(const CJoinOnExit&) = delete;

 private:
  std::vector<std::thread>* threads_;
};

// Gives a run's cost back to the gate however the run ends: a decoder that
// throws must not keep earlier runs, still to come, waiting for room.
class CGateLeave {
 public:
  CGateLeave(UtilFunc::CDecoderGate* gate, uint64_t cost) : gate_(gate), cost_(cost) {}
  ~CGateLeave() { gate_->Leave(cost_); }
  CGateLeave(const CGateLeave&) = delete;
  CGateLeave& operator=(const CGateLeave&) = delete;

 private:
  UtilFunc::CDecoderGate* gate_;
  uint64_t cost_;
};

// Decoders give way to the writer and to the window while they run.
class CBelowNormalPriority {
 public:
  CBelowNormalPriority() : self_(GetCurrentThread()), priority_(GetThreadPriority(self_)) {
    SetThreadPriority(self_, THREAD_PRIORITY_BELOW_NORMAL);
  }
  ~CBelowNormalPriority() { SetThreadPriority(self_, priority_); }
  CBelowNormalPriority(const CBelowNormalPriority&) = delete;
  CBelowNormalPriority& operator=(const CBelowNormalPriority&) = delete;

 private:
  HANDLE self_;
  int priority_;
};

}  // namespace

void C7zDecompressImpl::Fault(FaultPoint point) {
  if (faultHook_) faultHook_(point);
}

HRESULT C7zDecompressImpl::ExtractParallel(const StreamOpener& open, const std::vector<UtilFunc::BlockBatch>& batches,
                                           unsigned decoders) {
  UtilFunc::CDecoderGate gate(decoderBudget_);
  std::vector<CDecoderSlot> slots(decoders);
  std::vector<size_t> runOf(itemCount_, 0);
  for (size_t run = 0; run < batches.size(); ++run)
    for (UInt32 item : batches[run].items) runOf[item] = run;
  // A failure (or a cancel from another thread) reaches these only while they exist.
  struct CGateSlot {
    C7zDecompressImpl* self;
    ~CGateSlot() {
      std::lock_guard<std::mutex> lock(self->failLock_);
      self->gate_ = nullptr;
      self->slots_ = nullptr;
      self->runOf_ = nullptr;
    }
  } slot{this};
  {
    std::lock_guard<std::mutex> lock(failLock_);
    gate_ = &gate;
    slots_ = &slots;
    runOf_ = &runOf;
    if (stop_) gate.Stop();
  }
  const std::vector<size_t> order = UtilFunc::StartOrder(batches);
  std::atomic<size_t> next{0};
  std::atomic<unsigned> running{0};
  // Each decoder takes the next run of blocks as soon as it is free, the
  // longest first. A failure stops only the runs after it in the archive:
  // those before it are still decoded, as they may hold an earlier failure.
  // Decoders give way to the writer, which takes each file as soon as it is
  // whole, and to the window: the payload waits in memory, not the disk.
  // The calling thread decodes with the reader already open; every other
  // decoder reads the archive's header itself, and one that cannot only
  // leaves the runs to the others.
  auto decode = [&](IInArchive* opened, CDecoderSlot* slot) noexcept {
    CBelowNormalPriority below;
    CMyComPtr<IInArchive> reader(opened);
    if (!opened) {
      const HRESULT hr = UtilFunc::Guarded("打开解码器", [&] {
        Fault(FaultPoint::HelperOpen);
        CMyComPtr<IInStream> stream;
        HRESULT r = open(&stream);
        if (SUCCEEDED(r)) r = OpenReader(stream, &reader);
        return r;
      });
      if (FAILED(hr)) {
        if (!stop_) TLOG_INFO << "一个解码线程未能打开安装包,由其余线程解码";
        return;
      }
    }
    ++running;
    CItemSink sink(this, &slot->halt);
    const HRESULT hr = UtilFunc::Guarded("解码安装包", [&] {
      Fault(FaultPoint::Decode);
      CMyComPtr<IArchiveExtractCallback> bridge(new CExtractCallbackBridge(&sink, &slot->halt));
      size_t ticket;
      while ((ticket = next++) < order.size()) {
        const size_t run = order[ticket];
        // Set before the gate is asked: a failure in an earlier run then
        // either sees this run here or keeps it from starting.
        slot->run = run;
        slot->halt = false;
        const UtilFunc::BlockBatch& batch = batches[run];
        // Refused after a stop or a failure before it, which recorded its cause.
        if (!gate.Enter(ticket, run, batch.cost)) {
          if (gate.Stopped()) break;
          continue;
        }
        HRESULT r = S_OK;
        {
          CGateLeave leave(&gate, batch.cost);
          const std::vector<UInt32> items = StillToDecode(batch.items, slot->halt);
          if (!items.empty()) {
            sink.BeginRun(items.front());
            r = reader->Extract(items.data(), static_cast<UInt32>(items.size()), 0, bridge);
          }
        }
        sink.DropUnfinished();
        // E_ABORT only follows a stop, recorded with its cause.
        if (FAILED(r) && r != E_ABORT) RecordFailure(r, true, sink.Current());
      }
      return S_OK;
    });
    if (reader && !opened) reader->Close();
    if (FAILED(hr) && hr != E_ABORT) RecordFailure(hr, true, sink.Current());
  };
  std::vector<std::thread> helpers;
  {
    CJoinOnExit join(&helpers);
    for (unsigned i = 1; i < decoders; ++i) {
      try {
        Fault(FaultPoint::HelperStart);
        helpers.emplace_back(decode, nullptr, &slots[i]);
      } catch (const std::exception& e) {
        TLOG_INFO << "解码线程未能启动,以" << i << "个线程解码:" << e.what();
        break;  // fewer decoders; the ones running take all the runs
      }
    }
    decode(archive_, &slots[0]);
  }
  std::lock_guard<std::mutex> lock(failLock_);
  stats_.decoders = running;
  stats_.peakRuns = gate.PeakRuns();
  stats_.peakSharedCost = gate.PeakSharedCost();
  return firstFailure_;
}

void C7zDecompressImpl::RecordFailure(HRESULT hr, bool stopAll, UInt32 item) {
  {
    std::lock_guard<std::mutex> lock(failLock_);
    // Recorded before the stop is raised: a decoder's E_ABORT always comes
    // after the failure that stopped it.
    const bool abort = hr == E_ABORT;
    if (SUCCEEDED(firstFailure_) || (!abort && (firstFailure_ == E_ABORT || item < firstFailureItem_))) {
      firstFailure_ = hr;
      firstFailureItem_ = abort ? kUnknownItem : item;
    }
    if (!stopAll) return;
    if (gate_ && !abort && item < runOf_->size()) {
      // Runs before the failing one go on: they may hold an earlier failure.
      const size_t run = (*runOf_)[item];
      gate_->StopAfter(run);
      for (CDecoderSlot& slot : *slots_)
        if (slot.run > run) slot.halt = true;
    } else {
      stop_ = true;
      if (gate_) gate_->Stop();
      if (slots_)
        for (CDecoderSlot& slot : *slots_) slot.halt = true;
    }
  }
  std::lock_guard<std::mutex> lock(queueLock_);
  queueChanged_.notify_all();  // a decoder waiting for the writer
}

void C7zDecompressImpl::SetWriterActive(bool active) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    writerActive_ = active;
  }
  queueChanged_.notify_all();
}

void C7zDecompressImpl::WaitForWriter(const std::atomic<bool>& halt) {
  std::unique_lock<std::mutex> lock(queueLock_);
  queueChanged_.wait(lock, [&] { return halt || !writerActive_ || finishedBytes_ <= kWriteBacklog; });
}

HRESULT C7zDecompressImpl::FirstFailure() {
  std::lock_guard<std::mutex> lock(failLock_);
  return firstFailure_;
}

UInt32 C7zDecompressImpl::FirstFailureItem() {
  std::lock_guard<std::mutex> lock(failLock_);
  return firstFailureItem_;
}

HRESULT C7zDecompressImpl::ReportBuffered(UInt32 index, const std::atomic<bool>& halt) {
  std::lock_guard<std::mutex> lock(progressLock_);
  // Nothing more is reported once a stop was asked for.
  if (halt) return E_ABORT;
  // Several decoders buffer at once: the count of items started rises by one
  // with each report, whichever item it is.
  if (progress_) progress_->OnDecompressProgress(ExtractTypeBuffered, itemCount_, buffered_, names_[index]);
  ++buffered_;
  return S_OK;
}

void CItemSink::Forget() {
  current_ = nullptr;
  currentPath_.clear();
}

void CItemSink::DropUnfinished() {
  if (!currentPath_.empty()) DeleteFileW(currentPath_.c_str());
  Forget();
}

HRESULT CItemSink::GetOutStream(UInt32 index, ISequentialOutStream** stream, Int32 askExtractMode) {
  *stream = nullptr;
  Forget();
  C7zDecompressImpl& owner = *owner_;
  if (index >= owner.names_.size()) return E_INVALIDARG;
  index_ = index;
  const std::wstring& name = owner.names_[index];
  const bool isDir = owner.dirs_[index];
  // The reader asks for a test or a skip only for items it cannot decode;
  // their failure arrives through SetOperationResult.
  const bool extract = askExtractMode == NArchive::NExtract::NAskMode::kExtract;

  if (owner.memoryMode_) {
    if (extract) {
      owner.WaitForWriter(*halt_);
      try {
        auto file = std::make_unique<MemoryFile>();
        file->name = name;
        file->index = index;
        file->isDir = isDir;
        current_ = file.get();
        std::lock_guard<std::mutex> lock(owner.queueLock_);
        owner.memoryFiles_.push_back(std::move(file));
      } catch (const std::bad_alloc&) {
        current_ = nullptr;
        return E_OUTOFMEMORY;
      }
      if (!isDir) {
        CMyComPtr<ISequentialOutStream> out(new COutMemStream(current_, &owner.budget_, &owner.chunkPool_, halt_));
        *stream = out.Detach();
      }
    }
    return owner.ReportBuffered(index, *halt_);
  }

  if (!extract) return S_OK;
  std::wstring path;
  if (!UtilFunc::ResolveArchiveItemPath(owner.outFolder_, name, &path)) {
    TLOG_ERROR << "安装包内文件名非法:" << UtilFunc::LogText(name);
    return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  }
  if (!folders_.Ensure(isDir ? path : ParentFolder(path))) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "创建目录失败:" << UtilFunc::LogText(path) << ",last error:" << err;
    owner.RecordFailure(UtilFunc::ErrorToHresult(err), false, index);
    return S_OK;  // the other items still come out
  }
  if (isDir) return S_OK;
  COutFileStream* fileSpec = new COutFileStream;
  CMyComPtr<ISequentialOutStream> out(fileSpec);
  // As CreateOutputFile: new unless one is there.
  if (!fileSpec->Create_NEW(path.c_str()) &&
      (GetLastError() != ERROR_FILE_EXISTS || !fileSpec->Create_ALWAYS(path.c_str()))) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "创建文件失败:" << UtilFunc::LogText(path) << ",last error:" << err;
    owner.RecordFailure(UtilFunc::ErrorToHresult(err), false, index);
    return S_OK;
  }
  currentPath_ = path;
  *stream = out.Detach();
  return S_OK;
}

HRESULT CItemSink::SetOperationResult(Int32 opResult) {
  C7zDecompressImpl& owner = *owner_;
  const bool whole = opResult == NArchive::NExtract::NOperationResult::kOK;
  if (!whole) {
    // Named here once; every decoder stops soon, the others without a word.
    TLOG_ERROR << "解压文件失败:" << UtilFunc::LogText(owner.names_[index_]) << ",结果:" << opResult;
    owner.RecordFailure(ItemResultCode(opResult), true, index_);
    *halt_ = true;  // the rest of this run comes after the damage
    // The reader has already closed the stream; a damaged file must not stay.
    if (!currentPath_.empty()) DeleteFileW(currentPath_.c_str());
  }
  if (current_) {
    // From here on the item belongs to the writer, which may free it at once.
    {
      std::lock_guard<std::mutex> lock(owner.queueLock_);
      current_->complete = whole;
      current_->finished = true;
      owner.finishedBytes_ += current_->size;
    }
    owner.queueChanged_.notify_all();
  }
  Forget();
  return S_OK;
}

HRESULT C7zDecompressImpl::CheckTargets(uint32_t* total) {
  std::vector<std::wstring> names;
  {
    std::unique_lock<std::mutex> lock(queueLock_);
    queueChanged_.wait(lock, [this] { return namesReady_ || !memoryRunning_ || cancel_; });
    if (cancel_) return E_ABORT;
    names = itemNames_;
  }
  *total = static_cast<uint32_t>(names.size());
  for (const auto& name : names) {
    std::wstring path;
    if (!UtilFunc::ResolveArchiveItemPath(outFolder_, name, &path)) {
      TLOG_ERROR << "安装包内文件名非法:" << UtilFunc::LogText(name);
      return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    }
  }
  return S_OK;
}

std::unique_ptr<MemoryFile> C7zDecompressImpl::NextFinishedFile(HRESULT* stop) {
  std::unique_lock<std::mutex> lock(queueLock_);
  // Several decoders fill the list at once: any finished item may go first.
  auto finished = memoryFiles_.end();
  queueChanged_.wait(lock, [&] {
    if (cancel_ || !memoryRunning_) return true;
    for (finished = memoryFiles_.begin(); finished != memoryFiles_.end(); ++finished)
      if ((*finished)->finished) return true;
    return false;
  });
  if (cancel_) {
    *stop = E_ABORT;
    return nullptr;
  }
  // Once the decoding has ended, an unfinished item is taken too (and skipped).
  if (memoryFiles_.empty()) return nullptr;
  if (!memoryRunning_) finished = memoryFiles_.begin();
  std::unique_ptr<MemoryFile> file = std::move(*finished);
  memoryFiles_.erase(finished);
  if (file->finished) finishedBytes_ -= file->size;
  queueChanged_.notify_all();  // room for a decoder waiting for the writer
  return file;
}

HRESULT C7zDecompressImpl::WriteMemoryFiles(const std::wstring& folder) {
  bool returned = false;
  const HRESULT hr = UtilFunc::Guarded("写入文件", [&] {
    const HRESULT r = WriteOut(folder);
    returned = true;
    return r;
  });
  if (!returned) {
    // The decoders must neither wait for this writer nor go on buffering for it.
    SetWriterActive(false);
    RecordFailure(hr, true);
  }
  return hr;
}

void C7zDecompressImpl::SetCompareFolders(std::vector<std::wstring> folders) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    skipFolders_ = folders;
  }
  compareFolders_ = std::move(folders);
}

std::vector<UInt32> C7zDecompressImpl::StillToDecode(const std::vector<UInt32>& items, const std::atomic<bool>& halt) {
  if (!memoryMode_) return items;
  std::vector<std::wstring> folders;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    folders = skipFolders_;
  }
  if (folders.empty() || !hasDigest_) return items;
  // Reading an installed file costs a fraction of decoding it; an empty one
  // costs nothing to decode.
  std::vector<UInt32> rest;
  std::vector<uint8_t> buffer;
  for (UInt32 index : items) {
    std::wstring installed;
    if (!halt && !dirs_[index] && crcKnown_[index] && sizes_[index] > 0) {
      for (const std::wstring& folder : folders) {
        std::wstring path;
        if (UtilFunc::ResolveArchiveItemPath(folder, names_[index], &path) &&
            HasSizeAndCrc(path, sizes_[index], crcs_[index], &buffer)) {
          installed = path;
          break;
        }
      }
    }
    if (installed.empty()) {
      rest.push_back(index);
      continue;
    }
    const bool checked = digestCheck_->Start(
        [this] {
          CMyComPtr<IInStream> stream;
          return SUCCEEDED((*opener_)(&stream)) ? StreamReader(stream) : UtilFunc::ImageReader();
        },
        digest_, &stop_);
    if (!checked) {
      rest.push_back(index);  // nothing vouches for it: decoded after all
      continue;
    }
    auto file = std::make_unique<MemoryFile>();
    file->name = names_[index];
    file->index = index;
    file->installed = std::move(installed);
    file->complete = file->finished = true;
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      memoryFiles_.push_back(std::move(file));
    }
    queueChanged_.notify_all();
    {
      std::lock_guard<std::mutex> lock(failLock_);
      ++stats_.skipped;
    }
    if (FAILED(ReportBuffered(index, halt))) break;
  }
  return rest;
}

bool C7zDecompressImpl::Unchanged(const std::wstring& path, const MemoryFile& file) {
  for (const std::wstring& folder : compareFolders_) {
    std::wstring installed;
    if (!UtilFunc::ResolveArchiveItemPath(folder, file.name, &installed) ||
        !UtilFunc::SameAsMemoryFile(installed, file))
      continue;
    unchanged_.push_back({path, installed});
    return true;
  }
  return false;
}

HRESULT C7zDecompressImpl::WriteOut(const std::wstring& folder) {
  {
    std::unique_lock<std::mutex> lock(queueLock_);
    queueChanged_.wait(lock, [this] { return !memoryExpected_ || cancel_; });
    if (memoryExpected_) return E_ABORT;
    if (memoryMode_ != 1) return E_FAIL;
  }
  // Every target is settled before the first file is written.
  uint32_t total = 0;
  HRESULT result = SetOutputFolder(folder);
  if (SUCCEEDED(result)) result = CheckTargets(&total);
  if (FAILED(result)) {
    bool running;
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      running = memoryRunning_;
    }
    // Nobody would take what the decoding still buffers.
    if (running) Cancel();
    return result;
  }
  SetWriterActive(true);
  HRESULT stop = S_OK;
  UInt32 resultItem = kUnknownItem;
  uint32_t i = 0;
  UtilFunc::CKnownFolders folders;
  while (std::unique_ptr<MemoryFile> file = NextFinishedFile(&stop)) {
    HRESULT hr = S_OK;
    std::wstring path;
    if (!file->complete) {
      // Logged when it was buffered; what arrived of it is not written.
    } else if (!UtilFunc::ResolveArchiveItemPath(outFolder_, file->name, &path)) {
      hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);  // checked above; kept for safety
    } else if (!folders.Ensure(file->isDir ? path : ParentFolder(path))) {
      const DWORD err = GetLastError();
      TLOG_ERROR << "创建目录失败:" << UtilFunc::LogText(path) << ",last error:" << err;
      hr = UtilFunc::ErrorToHresult(err);
    } else if (!file->installed.empty()) {
      // Skipped by the decoders against the folders this writer compares with.
      if (std::none_of(compareFolders_.begin(), compareFolders_.end(), [&](const std::wstring& folder) {
            std::wstring there;
            return UtilFunc::ResolveArchiveItemPath(folder, file->name, &there) &&
                   UtilFunc::SamePath(there, file->installed);
          })) {
        TLOG_ERROR << "未解压的文件不在已安装的版本中:" << UtilFunc::LogText(file->installed);
        hr = E_UNEXPECTED;
      } else {
        unchanged_.push_back({path, file->installed});
      }
    } else if (!file->isDir && !Unchanged(path, *file)) {
      hr = UtilFunc::WriteMemoryFile(path, *file, &cancel_);
    }
    // Items arrive as the decoders finish them: the earliest in the archive wins.
    if (FAILED(hr) && hr != E_ABORT && (SUCCEEDED(result) || file->index < resultItem)) {
      result = hr;
      resultItem = file->index;
    }
    const std::wstring name = file->name;
    // Written files are freed at once: the payload is not held twice over.
    budget_.used -= file->held;
    chunkPool_.Give(&file->chunks);
    file.reset();
    if (hr == E_ABORT) {
      stop = hr;
      break;
    }
    if (progress_) progress_->OnDecompressProgress(ExtractTypeWritten, total, i++, name);
  }
  SetWriterActive(false);
  if (!unchanged_.empty()) TLOG_INFO << "与已安装文件相同,不再写入:" << unchanged_.size();
  if (FAILED(stop)) return stop;
  HRESULT decoded;
  {
    std::lock_guard<std::mutex> lock(queueLock_);  // the decoding has ended
    decoded = memoryResult_;
  }
  // A write failure before the decoding's failure in the archive is the cause.
  if (FAILED(result) && (SUCCEEDED(decoded) || resultItem < FirstFailureItem())) return result;
  return FAILED(decoded) ? decoded : result;
}
