#include "uninstall/selfdelete.h"

#include <windows.h>
#include <shellapi.h>

#include "common/handles.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/textconv.h"

std::string SelfDeleteBatchText(const std::wstring& name, int tries) {
  // A file that can never go (held open by another program) must not keep a
  // hidden console spinning: after the last try, about a second apart, the
  // batch gives up and only removes itself.
  const std::wstring text =
      L"set tries=0\r\n"
      L":Repeat\t\n"
      L"del \"" +
      name +
      L"\"\r\n"
      L"if not exist \"" +
      name +
      L"\" goto Done\r\n"
      L"set /a tries+=1\r\n"
      L"if %tries% geq " +
      std::to_wstring(tries) +
      L" goto Done\r\n"
      L"ping -n 2 127.0.0.1 >nul\r\n"
      L"goto Repeat\r\n"
      L":Done\r\n"
      L"del deleteSelf.bat";
  return UtilFunc::WideToCodePage(text, CP_ACP);
}

bool WriteAndStartSelfDelete(const std::wstring& programPath, int tries) {
  if (programPath.empty()) {
    TLOG_ERROR << "创建bat文件失败";
    return false;
  }
  const size_t slash = programPath.find_last_of(L'\\');
  const std::wstring name = slash == std::wstring::npos ? std::wstring() : programPath.substr(slash + 1);
  const std::wstring folder = programPath.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
  const std::wstring batch = folder + L"deleteSelf.bat";

  // "del" refuses a read-only file: every try would fail.
  DWORD attributes = GetFileAttributesW(programPath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(programPath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);

  const std::string text = SelfDeleteBatchText(name, tries);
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

void DeleteSelf() { WriteAndStartSelfDelete(UtilFunc::ModulePath()); }
