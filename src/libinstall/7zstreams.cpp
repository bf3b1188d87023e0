/*
 * Turns a block of memory or a file mapping into the seekable input streams the 7-Zip reader pulls
 * from. It buffers each decoded item through COutMemStream into pooled chunks that are charged to
 * a shared budget. The reader's extract callbacks are forwarded to an I7zDecompressCallBack. The
 * streams and the bridge read the shared cancel flag on reads, writes, progress and stream
 * requests, so once it is raised the reader's next such call returns E_ABORT. Both input streams
 * seek through SeekIn, which accepts positions past the end, and a later read from such a position
 * fails.
 */
#include "libinstall/7zstreams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/log.h"
#include "common/utilfunc.h"

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// Seek of a stream of `size` bytes: the new position may lie beyond the end.
HRESULT SeekIn(uint64_t size, uint64_t* pos, Int64 offset, UInt32 seekOrigin, UInt64* newPosition) {
  uint64_t base;
  switch (seekOrigin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = *pos;
      break;
    case STREAM_SEEK_END:
      base = size;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // Only a negative offset that would pass below zero is refused: in a 100-byte stream, SEEK_END
  // with -30 lands on 70, while -120 fails.
  if (offset < 0 && static_cast<uint64_t>(-offset) > base) return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
  *pos = base + offset;
  if (newPosition) *newPosition = *pos;
  return S_OK;
}

DWORD AllocationGranularity() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  return info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
}

}  // namespace

Z7_COM7F_IMF(CInMemStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (Cancelled(cancel_)) return E_ABORT;
  // A seek may have left the position past the end; reading there fails rather than computing a
  // wrapped remainder.
  if (pos_ > size_) return E_FAIL;
  const uint64_t left = size_ - pos_;
  // At most what remains: with 10 bytes left and 64 asked, 10 are copied; at the end 0 are copied,
  // and the reader takes that as the end of the stream.
  const UInt32 n = left < size ? static_cast<UInt32>(left) : size;
  if (n) std::memcpy(data, data_ + pos_, n);
  pos_ += n;
  if (processedSize) *processedSize = n;
  return S_OK;
}

Z7_COM7F_IMF(CInMemStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
  return SeekIn(size_, &pos_, offset, seekOrigin, newPosition);
}

Z7_COM7F_IMF(COutMemStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (!file_) return E_FAIL;
  if (Cancelled(cancel_)) return E_ABORT;
  if (size == 0) return S_OK;
  const uint64_t held = CChunkPool::HeldFor(size);
  // The test is written as limit minus held so that the sum cannot overflow: with limit 100, used
  // 70 and a write holding 40, 70 > 60 refuses it and nothing is charged.
  if (budget_ && (held > budget_->limit || budget_->used > budget_->limit - held)) return E_OUTOFMEMORY;
  // No exception may cross the archive reader: report it as an HRESULT.
  try {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    file_->chunks.push_back(pool_->Take(bytes, size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Size, held bytes and budget change only after the chunk is stored, so a failed write leaves
  // them as they were.
  file_->size += size;
  file_->held += held;
  if (budget_) budget_->used += held;
  if (processedSize) *processedSize = size;
  return S_OK;
}

Z7_COM7F_IMF(CExtractCallbackBridge::SetTotal(UInt64)) { return S_OK; }

// Once cancel is raised, the reader's next progress report returns E_ABORT.
Z7_COM7F_IMF(CExtractCallbackBridge::SetCompleted(const UInt64*)) { return Cancelled(cancel_) ? E_ABORT : S_OK; }

Z7_COM7F_IMF(CExtractCallbackBridge::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)) {
  *outStream = nullptr;
  if (Cancelled(cancel_)) return E_ABORT;
  // Without a target the stream stays null.
  return target_ ? target_->GetOutStream(index, outStream, askExtractMode) : S_OK;
}

Z7_COM7F_IMF(CExtractCallbackBridge::PrepareOperation(Int32)) { return S_OK; }

Z7_COM7F_IMF(CExtractCallbackBridge::SetOperationResult(Int32 opRes)) {
  return target_ ? target_->SetOperationResult(opRes) : S_OK;
}

HRESULT CMappedWindowStream::MoveWindow(uint64_t pos) {
  // Asked of the system once per process; 65536 is used if it reports zero.
  static const uint64_t granularity = AllocationGranularity();
  // The view starts on the granularity at or before the byte wanted and
  // reaches `window` bytes past it, or to the archive's end.
  const uint64_t at = offset_ + pos;
  // With granularity 65536, offset_ 1000 and pos 70000, the wanted byte is at 71000 and the view
  // starts at 65536. The window is at least one byte, so a zero window still maps the wanted byte.
  const uint64_t fileStart = at / granularity * granularity;
  const uint64_t fileEnd = offset_ + std::min<uint64_t>(size_, pos + std::max<uint64_t>(window_, 1));
  // The old view is released before the new one is mapped, so at most one view is held.
  view_.reset();
  viewSize_ = 0;
  const uint64_t length = fileEnd - fileStart;
  // A view longer than SIZE_T can express, as on a 32-bit build, fails as out of memory.
  if (length > static_cast<SIZE_T>(-1)) return E_OUTOFMEMORY;
  const void* view = MapViewOfFile(mapping_, FILE_MAP_READ, static_cast<DWORD>(fileStart >> 32),
                                   static_cast<DWORD>(fileStart), static_cast<SIZE_T>(length));
  if (!view) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "映射安装包失败,位置:" << fileStart << ",last error:" << err;
    return UtilFunc::ErrorToHresult(err);
  }
  view_.reset(view);
  // viewBase_ points at the wanted byte itself, past the slack left by rounding down; in the
  // example above it is 5464 bytes into the view.
  viewBase_ = static_cast<const uint8_t*>(view) + (at - fileStart);
  viewStart_ = pos;
  viewSize_ = fileEnd - at;
  return S_OK;
}

Z7_COM7F_IMF(CMappedWindowStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (Cancelled(cancel_)) return E_ABORT;
  if (pos_ > size_) return E_FAIL;
  // At the end, or for an empty request, nothing is copied; S_OK with zero bytes tells the reader
  // the stream has ended.
  if (pos_ == size_ || size == 0) return S_OK;
  // The view is remapped only when the position has left it, so sequential reads keep using the
  // same view.
  if (!view_ || pos_ < viewStart_ || pos_ >= viewStart_ + viewSize_) {
    const HRESULT hr = MoveWindow(pos_);
    if (FAILED(hr)) return hr;
  }
  // Up to the view's end; the reader asks again for the rest.
  const uint64_t left = viewStart_ + viewSize_ - pos_;
  const UInt32 n = left < size ? static_cast<UInt32>(left) : size;
  std::memcpy(data, viewBase_ + (pos_ - viewStart_), n);
  pos_ += n;
  if (processedSize) *processedSize = n;
  return S_OK;
}

Z7_COM7F_IMF(CMappedWindowStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
  return SeekIn(size_, &pos_, offset, seekOrigin, newPosition);
}
