#include "uninstall/selfdelete.h"

#include <windows.h>
#include <shellapi.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/textconv.h"

std::string SelfDeleteBatchText(const std::wstring& name) {
  const std::wstring text =
      L":Repeat\t\n"
      L"del \"" +
      name +
      L"\"\r\n"
      L"if exist \"" +
      name +
      L"\" goto Repeat\r\n"
      L"del deleteSelf.bat";
  return UtilFunc::WideToCodePage(text, CP_ACP);
}

bool WriteAndStartSelfDelete(const std::wstring& programPath) {
  const size_t slash = programPath.find_last_of(L'\\');
  const std::wstring name = slash == std::wstring::npos ? std::wstring() : programPath.substr(slash + 1);
  const std::wstring folder = programPath.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
  const std::wstring batch = folder + L"deleteSelf.bat";

  // "del" refuses a read-only file, and the batch would loop forever.
  DWORD attributes = GetFileAttributesW(programPath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(programPath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);

  const std::string text = SelfDeleteBatchText(name);
  {
    UtilFunc::CHandle file(
        CreateFileW(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      TLOG_ERROR << "创建bat文件失败";
      return false;
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      file.reset();
      DeleteFileW(batch.c_str());
      TLOG_ERROR << "写入bat文件失败";
      return false;
    }
  }
  ShellExecuteW(nullptr, nullptr, batch.c_str(), nullptr, folder.c_str(), SW_HIDE);
  return true;
}

void DeleteSelf() {
  const std::wstring self = UtilFunc::ModulePath();
  if (self.empty()) {
    TLOG_ERROR << "创建bat文件失败";
    return;
  }
  WriteAndStartSelfDelete(self);
}
