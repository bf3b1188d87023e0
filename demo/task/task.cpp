// The demo's helper that setup.xml runs: "/addtask ROOT" records the install
// under HKLM\SOFTWARE\Norwick\Tarrow, "/removetask" removes that record.
#include <windows.h>

#include <string>

namespace {

const wchar_t kKey[] = L"SOFTWARE\\Norwick\\Tarrow";
const REGSAM kView = KEY_WOW64_32KEY;

int AddTask(const std::wstring& root) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | kView, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  LONG rc = RegSetValueExW(key, L"TaskRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                           static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 1;
}

int RemoveTask() {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, kView, 0);
  // The maker's key goes too once nothing else lives in it.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norwick", kView, 0);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int rc = 2;
  if (argv && argc >= 3 && std::wstring(argv[1]) == L"/addtask")
    rc = AddTask(argv[2]);
  else if (argv && argc >= 2 && std::wstring(argv[1]) == L"/removetask")
    rc = RemoveTask();
  LocalFree(argv);
  return rc;
}
