/*
 * Process helpers. ForEachProcess lists the running processes, opens each with limited query
 * rights, reads its full image path and hands id and path to a visitor. The running checks and the
 * termination walk are all visitors on it. RunProcess starts a command line and can wait for its
 * exit code. LaunchUnelevated first builds a medium-integrity primary copy of this process's
 * token, then that token's environment block, and starts the file with CreateProcessAsUser.
 */
#include <windows.h>
#include <psapi.h>
#include <userenv.h>

#include <functional>
#include <vector>

#include "common/handles.h"
#include "common/installpaths.h"
#include "common/log.h"
#include "common/utilfunc.h"

namespace UtilFunc {
namespace {

// All process ids; the buffer grows until the system hands back less than it
// holds, so no process is cut off.
bool ProcessIds(std::vector<DWORD>* ids) {
  // Starts with room for 1024 ids. A buffer filled to the last byte may have cut processes off, so
  // it doubles and asks again: 1024 filled gives 2048, and 1500 returned then fits and is kept.
  std::vector<DWORD> buf(1024);
  for (;;) {
    DWORD bytes = 0;
    if (!::EnumProcesses(buf.data(), static_cast<DWORD>(buf.size() * sizeof(DWORD)), &bytes)) return false;
    if (bytes < buf.size() * sizeof(DWORD)) {
      buf.resize(bytes / sizeof(DWORD));
      ids->swap(buf);
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

// Full image path of an opened process; empty when it cannot be read.
std::wstring ImagePath(HANDLE process) {
  // Starts at MAX_PATH characters and doubles only on ERROR_INSUFFICIENT_BUFFER, up to 32768. On
  // success `size` holds the length without the terminator.
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD size = static_cast<DWORD>(buf.size());
    if (::QueryFullProcessImageNameW(process, 0, buf.data(), &size)) return std::wstring(buf.data(), size);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buf.size() >= 32768) return std::wstring();
    buf.resize(buf.size() * 2);
  }
}

std::wstring FileNamePart(const std::wstring& path) {
  // Only a backslash counts as a separator. A path without one gives an empty name, which
  // IsExeRunning treats as no match.
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
}

// Calls `visit` with the id and image path of every process that can be
// queried; stops early when it returns true. `logFailures` writes the lines
// the running checks are known by.
bool ForEachProcess(bool logFailures, const std::function<bool(DWORD, const std::wstring&)>& visit) {
  std::vector<DWORD> ids;
  if (!ProcessIds(&ids)) {
    const DWORD err = ::GetLastError();
    if (logFailures) TLOG_ERROR << "EnumProcesses fail, last error:" << err;
    return false;
  }
  for (DWORD id : ids) {
    // A process that cannot be opened is logged (when asked) and skipped; the walk goes on to the
    // next id.
    CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) {
      const DWORD err = ::GetLastError();
      if (logFailures) TLOG_ERROR << "OpenProcess fail, last error:" << err;
      continue;
    }
    std::wstring image = ImagePath(process.get());
    // The query handle is closed before the visitor runs, so a visitor that opens the same process
    // works with its own handle only.
    process.reset();
    // An unreadable image path is skipped. A true from the visitor ends the walk at once, and the
    // call returns true.
    if (!image.empty() && visit(id, image)) return true;
  }
  return false;
}

}  // namespace

int EnableDebugPrivilege() {
  CHandle token;
  // Returns 1 only when the token actually holds SeDebugPrivilege afterwards; any failing step
  // returns 0.
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.receive())) return 0;
  TOKEN_PRIVILEGES tp = {};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &tp.Privileges[0].Luid)) return 0;
  if (!::AdjustTokenPrivileges(token.get(), FALSE, &tp, sizeof tp, nullptr, nullptr)) return 0;
  // The call succeeds even when the token does not hold the privilege.
  return ::GetLastError() == ERROR_NOT_ALL_ASSIGNED ? 0 : 1;
}

int IsPathFileRunning(std::wstring path) {
  if (path.empty()) return 0;
  // An empty path matches nothing and returns 0 without listing processes.
  return ForEachProcess(true, [&](DWORD, const std::wstring& image) { return SamePath(image, path); }) ? 1 : 0;
}

int IsExeRunning(std::wstring exeName) {
  return ForEachProcess(true,
                        [&](DWORD, const std::wstring& image) {
                          // Compares only the name after the last backslash, so a copy of the
                          // program in any folder counts as running.
                          std::wstring name = FileNamePart(image);
                          return !name.empty() && SamePath(name, exeName);
                        })
             ? 1
             : 0;
}

void TerminatePathFileProcesses(std::wstring path) {
  // The visitor always returns false, so every matching process is ended. Failures to open or
  // terminate are neither logged nor reported.
  ForEachProcess(false, [&](DWORD id, const std::wstring& image) {
    if (SamePath(image, path)) {
      CHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, id));
      if (process) ::TerminateProcess(process.get(), 0);
    }
    return false;
  });
}

int RunProcess(std::wstring path, std::wstring parameters, DWORD* exitCode, int show, uint32_t wait) {
  // The path is quoted so spaces in it stay one argument, and the parameters follow unquoted. For
  // example, C:\A B\x.exe with /S gives "C:\A B\x.exe" /S.
  std::wstring line = L"\"" + path + L"\" " + parameters;
  // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy.
  std::vector<wchar_t> cmd(line.begin(), line.end());
  cmd.push_back(L'\0');

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show ? SW_SHOWDEFAULT : SW_HIDE);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "CreateProcess失败,last error:" << err << " " << LogText(path);
    return 0;
  }
  CHandle process(pi.hProcess);
  CHandle thread(pi.hThread);
  // A wait of 0 does not wait at all. The exit code is written only when the process ends within
  // `wait` ms; a timeout still returns 1 because the process started.
  if (wait != 0 && ::WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0 && exitCode) {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.get(), &code)) *exitCode = code;
  }
  return 1;
}

namespace {

// A primary copy of the process token at medium integrity; empty on failure.
CHandle MediumIntegrityToken() {
  CHandle token;
  // These rights let the token be duplicated, relabelled and used as a primary token by
  // CreateProcessAsUser.
  if (!::OpenProcessToken(::GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT | TOKEN_ASSIGN_PRIMARY,
                          token.receive())) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "OpenProcessToken失败,last error:" << err;
    return CHandle();
  }
  CHandle duplicate;
  // CreateProcessAsUser needs a primary token. MAXIMUM_ALLOWED gives the copy every right the
  // caller's access allows.
  if (!::DuplicateTokenEx(token.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                          duplicate.receive())) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "DuplicateTokenEx失败,last error:" << err;
    return CHandle();
  }
  SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID sid = nullptr;
  // Builds the medium-integrity mandatory label SID. If it cannot be made, the copy keeps this
  // process's own label.
  if (::AllocateAndInitializeSid(&mandatory, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0, 0, 0, &sid)) {
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = sid;
    // Where the label cannot be lowered the copy stays as it is.
    if (!::SetTokenInformation(duplicate.get(), TokenIntegrityLevel, &label, sizeof label + ::GetLengthSid(sid))) {
      const DWORD err = ::GetLastError();
      TLOG_ERROR << "SetTokenInformation失败,last error:" << err;
    }
    ::FreeSid(sid);
  }
  return duplicate;
}

// Destroys the environment block on every return path of LaunchUnelevated.
struct CEnvironmentBlock {
  ~CEnvironmentBlock() {
    if (block) ::DestroyEnvironmentBlock(block);
  }
  void* block = nullptr;
};

}  // namespace

int LaunchUnelevated(std::wstring file, std::wstring workingFolder) {
  // An empty folder passes null, so the child starts in this process's current folder.
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  CHandle token = MediumIntegrityToken();
  if (!token) return 0;
  CEnvironmentBlock env;
  // FALSE builds the block from the token's user alone and leaves out this process's own
  // variables.
  if (!::CreateEnvironmentBlock(&env.block, token.get(), FALSE)) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "CreateEnvironmentBlock失败,last error:" << err;
    return 0;
  }
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  // lpDesktop takes a non-const pointer, hence the writable array naming the interactive desktop.
  wchar_t desktop[] = L"winsta0\\default";
  si.lpDesktop = desktop;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessAsUserW(token.get(), file.c_str(), nullptr, nullptr, nullptr, FALSE,
                              CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, env.block,
                              folder, &si, &pi)) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "CreateProcessAsUser失败,last error:" << err << " " << LogText(file);
    return 0;
  }
  // Both handles are only closed; the started program is not waited for, and 1 means started.
  CHandle process(pi.hProcess);
  CHandle thread(pi.hThread);
  return 1;
}

}  // namespace UtilFunc
