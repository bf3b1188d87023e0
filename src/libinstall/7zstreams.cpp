#include "libinstall/7zstreams.h"

#include <cstring>
#include <new>

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

Z7_COM7F_IMF(CInMemStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (Cancelled(cancel_)) return E_ABORT;
  if (pos_ > size_) return E_FAIL;
  const uint64_t left = size_ - pos_;
  const UInt32 n = left < size ? static_cast<UInt32>(left) : size;
  if (n) std::memcpy(data, data_ + pos_, n);
  pos_ += n;
  if (processedSize) *processedSize = n;
  return S_OK;
}

Z7_COM7F_IMF(CInMemStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
  uint64_t base;
  switch (seekOrigin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = pos_;
      break;
    case STREAM_SEEK_END:
      base = size_;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  if (offset < 0 && static_cast<uint64_t>(-offset) > base) return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
  pos_ = base + offset;
  if (newPosition) *newPosition = pos_;
  return S_OK;
}

Z7_COM7F_IMF(COutMemStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (!file_) return E_FAIL;
  if (Cancelled(cancel_)) return E_ABORT;
  if (size == 0) return S_OK;
  if (budget_ && (size > budget_->limit || budget_->used > budget_->limit - size)) return E_OUTOFMEMORY;
  // No exception may cross the archive reader: report it as an HRESULT.
  try {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    file_->chunks.push_back(pool_->Take(bytes, size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  file_->size += size;
  if (budget_) budget_->used += size;
  if (processedSize) *processedSize = size;
  return S_OK;
}

Z7_COM7F_IMF(CExtractCallbackBridge::SetTotal(UInt64)) { return S_OK; }

Z7_COM7F_IMF(CExtractCallbackBridge::SetCompleted(const UInt64*)) { return Cancelled(cancel_) ? E_ABORT : S_OK; }

Z7_COM7F_IMF(CExtractCallbackBridge::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)) {
  *outStream = nullptr;
  if (Cancelled(cancel_)) return E_ABORT;
  return target_ ? target_->GetOutStream(index, outStream, askExtractMode) : S_OK;
}

Z7_COM7F_IMF(CExtractCallbackBridge::PrepareOperation(Int32)) { return S_OK; }

Z7_COM7F_IMF(CExtractCallbackBridge::SetOperationResult(Int32 opRes)) {
  return target_ ? target_->SetOperationResult(opRes) : S_OK;
}
