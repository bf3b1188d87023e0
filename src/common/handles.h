#pragma once
// Owners for Win32 resources: each closes what it holds when it goes out of
// scope, so early returns never leak a handle.
#include <windows.h>
#include <objbase.h>

namespace UtilFunc {

// Move-only owner of one handle; Traits says what "empty" is and how to close.
template <class Traits>
class CUniqueHandle {
 public:
  using type = typename Traits::type;

  CUniqueHandle() noexcept : h_(Traits::Empty()) {}
  explicit CUniqueHandle(type h) noexcept : h_(h) {}
  ~CUniqueHandle() { reset(); }
  CUniqueHandle(CUniqueHandle&& o) noexcept : h_(o.release()) {}
  CUniqueHandle& operator=(CUniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  CUniqueHandle(const CUniqueHandle&) = delete;
  CUniqueHandle& operator=(const CUniqueHandle&) = delete;

  type get() const noexcept { return h_; }
  bool valid() const noexcept { return Traits::IsValid(h_); }
  explicit operator bool() const noexcept { return valid(); }
  type release() noexcept {
    type h = h_;
    h_ = Traits::Empty();
    return h;
  }
  void reset(type h = Traits::Empty()) noexcept {
    if (Traits::IsValid(h_)) Traits::Close(h_);
    h_ = h;
  }
  // For out-parameters: closes what is held and hands out the slot.
  type* receive() noexcept {
    reset();
    return &h_;
  }

 private:
  type h_;
};

// Kernel handles: files, processes, threads, tokens, events, mappings.
// Both null and INVALID_HANDLE_VALUE count as empty.
struct CKernelHandleTraits {
  using type = HANDLE;
  static HANDLE Empty() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
using CHandle = CUniqueHandle<CKernelHandleTraits>;

struct CFindHandleTraits {
  using type = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
using CFindHandle = CUniqueHandle<CFindHandleTraits>;

struct CRegKeyTraits {
  using type = HKEY;
  static HKEY Empty() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { ::RegCloseKey(h); }
};
using CRegKey = CUniqueHandle<CRegKeyTraits>;

struct CMapViewTraits {
  using type = const void*;
  static const void* Empty() { return nullptr; }
  static bool IsValid(const void* p) { return p != nullptr; }
  static void Close(const void* p) { ::UnmapViewOfFile(p); }
};
using CMapView = CUniqueHandle<CMapViewTraits>;

struct CModuleTraits {
  using type = HMODULE;
  static HMODULE Empty() { return nullptr; }
  static bool IsValid(HMODULE h) { return h != nullptr; }
  static void Close(HMODULE h) { ::FreeLibrary(h); }
};
using CModule = CUniqueHandle<CModuleTraits>;

class CCriticalSection {
 public:
  CCriticalSection() { ::InitializeCriticalSection(&cs_); }
  ~CCriticalSection() { ::DeleteCriticalSection(&cs_); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  void Lock() { ::EnterCriticalSection(&cs_); }
  void Unlock() { ::LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

class CCriticalSectionGuard {
 public:
  explicit CCriticalSectionGuard(CCriticalSection& cs) : cs_(cs) { cs_.Lock(); }
  ~CCriticalSectionGuard() { cs_.Unlock(); }
  CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
  CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

 private:
  CCriticalSection& cs_;
};

// COM on the calling thread for the owner's lifetime (apartment-threaded by
// default); uninitialises only when the initialisation succeeded.
class CComApartment {
 public:
  explicit CComApartment(DWORD model = COINIT_APARTMENTTHREADED) : hr_(::CoInitializeEx(nullptr, model)) {}
  ~CComApartment() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace UtilFunc
