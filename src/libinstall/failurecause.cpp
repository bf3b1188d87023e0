/*
 * Sorts system error codes and unpacking HRESULTs into the few failure kinds a user can act on,
 * and gives each kind the text the log shows for it.
 */
#include "libinstall/failurecause.h"

// Any code not listed falls through to Other, ERROR_SUCCESS included, since this switch has no
// case for zero.
FailureCause CauseOfError(DWORD err) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureCause::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FailureCause::NoPermission;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return FailureCause::OutOfMemory;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FailureCause::FileInUse;
    // What the decoder answers for bytes that are not the package it expects.
    case ERROR_CRC:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_DATA:
    case ERROR_INVALID_NAME:
    case ERROR_FILE_TOO_LARGE:
      return FailureCause::DamagedPackage;
  }
  return FailureCause::Other;
}

FailureCause CauseOfResult(HRESULT hr) {
  if (SUCCEEDED(hr)) return FailureCause::None;
  // A Win32 code wrapped in an HRESULT is unwrapped and sorted by CauseOfError: ERROR_DISK_FULL
  // inside gives DiskFull.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return CauseOfError(HRESULT_CODE(hr));
  // An unknown coder in the archive: a package this program cannot read.
  if (hr == E_NOTIMPL) return FailureCause::DamagedPackage;
  if (hr == E_OUTOFMEMORY) return FailureCause::OutOfMemory;
  return FailureCause::Other;
}

const char* CauseLogText(FailureCause cause) {
  switch (cause) {
    case FailureCause::None:
      return "无";
    case FailureCause::DamagedPackage:
      return "安装包损坏";
    case FailureCause::DiskFull:
      return "磁盘空间已满";
    case FailureCause::NoPermission:
      return "没有写入权限";
    case FailureCause::FileInUse:
      return "文件被占用";
    case FailureCause::OutOfMemory:
      return "内存不足";
    case FailureCause::BaseMissing:
      return "缺少更新所需的版本";
    case FailureCause::Other:
      break;
  }
  // Other, and any value outside the enum, reach this generic text after the switch.
  return "其他错误";
}
