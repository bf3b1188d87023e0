/*
 * Supplies the file, log and process helpers that the test programs share. CTempDir builds a
 * folder name from the process id and a per-process counter, clears anything already there,
 * creates it, and removes the whole tree through RemoveTree when it goes. LogSize and LogTail work
 * as a pair: a test records the log's size before a step and afterwards reads only the bytes that
 * step appended. CDemoApp copies the demo program to a given path, starts it, waits until the
 * system lists a process for that path, and terminates the process on destruction if it is still
 * running.
 */
#include "support/testutil.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/utilfunc.h"

namespace testutil {

CTempDir::CTempDir() {
  // The counter keeps names apart within one process, and the process id keeps parallel test
  // programs apart; the second folder in process 4120 is "tarrow-test-4120-2\" under the temp
  // folder.
  static std::atomic<int> counter{0};
  wchar_t tmp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tmp);
  path_ = std::wstring(tmp) + L"tarrow-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter) + L"\\";
  // Clears what an earlier process with the same id may have left, so every test starts with an
  // empty folder.
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

CTempDir::~CTempDir() { RemoveTree(path_); }

bool WriteFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty content skips the write call; `written` stays 0, which equals the size, so an empty file
  // still reports success.
  BOOL ok = bytes.empty() || ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

bool WriteFileMkdirs(const std::wstring& path, const std::string& bytes) {
  // The search starts at index 3 to pass over a drive root such as "C:\"; for "C:\a\b\f.txt" it
  // creates "C:\a" and then "C:\a\b", and folders that already exist only make CreateDirectoryW
  // fail without harm.
  for (size_t pos = path.find(L'\\', 3); pos != std::wstring::npos; pos = path.find(L'\\', pos + 1))
    CreateDirectoryW(path.substr(0, pos).c_str(), nullptr);
  return WriteFile(path, bytes);
}

bool ReadFile(const std::wstring& path, std::string* bytes) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ::ReadFile(h, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) bytes->append(buf, got);
  CloseHandle(h);
  return ok;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsDir(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::wstring& path) {
  std::wstring dir = path;
  // The trailing backslash is stripped so the attribute query and the "\*" pattern name the folder
  // itself.
  if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  DWORD attrs = GetFileAttributesW(dir.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    // The read-only flag is cleared first because DeleteFileW refuses read-only files.
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(dir.c_str());
    return;
  }
  // A reparse point (link or junction) is not listed, so only the link is removed below and its
  // target keeps its contents.
  if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") RemoveTree(dir + L"\\" + name);
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
  }
  // Runs once the children are gone; if any child could not be removed, this call fails and the
  // folder stays.
  RemoveDirectoryW(dir.c_str());
}

size_t LogSize() {
  WIN32_FILE_ATTRIBUTE_DATA d;
  // A missing log file counts as size 0; only the low 32 bits of the size are returned.
  if (!GetFileAttributesExW(UtilFunc::LogFilePath().c_str(), GetFileExInfoStandard, &d)) return 0;
  return static_cast<size_t>(d.nFileSizeLow);
}

std::string LogTail(size_t from) {
  // Flushing first puts lines just logged into the file before it is read.
  el::Loggers::flushAll();
  std::string all;
  // A failed read or a `from` past the end yields an empty string.
  if (!ReadFile(UtilFunc::LogFilePath(), &all) || from > all.size()) return std::string();
  return all.substr(from);
}

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures the UTF-16 length, and the second fills a buffer of exactly that
  // length.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::wstring ModuleDir() {
  // 32768 characters is the longest path the system allows, so the module path is not cut short.
  std::vector<wchar_t> buf(32768);
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::wstring p(buf.data(), n);
  // Keeps the trailing backslash; without any backslash, npos + 1 wraps to 0 and the result is
  // empty.
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

CDemoApp::~CDemoApp() {
  // Ended(0) polls without waiting, so only a live process is terminated and then waited on for up
  // to 10 s.
  if (process_ && !Ended(0)) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
  }
}

bool CDemoApp::Start(const std::wstring& exe) {
  const char* demo = std::getenv("TARROW_DEMO_CORVO");
  if (!demo) return false;
  // The variable's slash-separated path is taken below drive Z:, and its slashes are turned into
  // backslashes.
  std::wstring from = L"Z:" + Widen(demo);
  std::replace(from.begin(), from.end(), L'/', L'\\');
  if (!CopyFileW(from.c_str(), exe.c_str(), FALSE)) return false;
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  process_.reset(pi.hProcess);
  // Up to 400 waits of 25 ms, about 10 s, for the system to list a process under `exe`; a process
  // that exits first ends the loop with false.
  for (int i = 0; i < 400; ++i) {
    if (UtilFunc::IsPathFileRunning(exe)) return true;
    if (Ended(25)) return false;
  }
  return false;
}

// A null handle counts as ended, as does any wait result other than a timeout, including a failed
// wait.
bool CDemoApp::Ended(DWORD ms) const { return !process_ || WaitForSingleObject(process_.get(), ms) != WAIT_TIMEOUT; }

std::wstring PendingRenames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return std::wstring();
  UtilFunc::CRegKey owner(key);
  DWORD bytes = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return std::wstring();
  // The first query only yields the size in bytes; the extra character keeps the buffer
  // null-terminated even when the stored value is not.
  std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &bytes);
  // The value is a multi-string, so its separating nulls become newlines; lower case lets callers
  // search it for paths without regard to case.
  std::replace(data.begin(), data.end(), L'\0', L'\n');
  std::transform(data.begin(), data.end(), data.begin(), towlower);
  return data;
}

}  // namespace testutil
