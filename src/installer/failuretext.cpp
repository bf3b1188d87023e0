/*
 * Picks the failure page's string id for a cause and builds the line. Only the generic line gets
 * the log path appended, and a "%s" in any line takes the patch base.
 */
#include "installer/failuretext.h"

#include "common/stringtable.h"

const wchar_t* FailureTextId(FailureCause cause) {
  switch (cause) {
    case FailureCause::DamagedPackage:
      return L"failpackage";
    case FailureCause::DiskFull:
      return L"faildiskfull";
    case FailureCause::NoPermission:
      return L"failpermission";
    case FailureCause::FileInUse:
      return L"failinuse";
    case FailureCause::OutOfMemory:
      return L"failmemory";
    case FailureCause::BaseMissing:
      return L"failpatchbase";
    // None, Other and any value outside the enum share the generic line.
    case FailureCause::None:
    case FailureCause::Other:
      break;
  }
  return L"failother";
}

std::wstring FailureText(FailureCause cause, const std::wstring& logPath, const std::wstring& patchBase) {
  const wchar_t* id = FailureTextId(cause);
  std::wstring text = GetString(id);
  if (!wcscmp(id, L"failother")) text += logPath;
  const size_t mark = text.find(L"%s");
  if (mark != std::wstring::npos) text.replace(mark, 2, patchBase);
  return text;
}
