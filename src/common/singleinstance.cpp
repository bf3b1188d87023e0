#include "common/singleinstance.h"

#include "common/exitcodes.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/textconv.h"
#include "common/utilfunc.h"

CSingleInstance::CSingleInstance(std::wstring name) : name_(L"Global\\" + std::move(name)) {}

CSingleInstance::~CSingleInstance() { Release(); }

bool CSingleInstance::Acquire(DWORD waitMs) {
  if (held_) return true;
  mutex_.reset(CreateMutexW(nullptr, FALSE, name_.c_str()));
  if (!mutex_) {
    const DWORD err = GetLastError();
    // Made by an instance of another user that we may not open: it runs.
    if (err == ERROR_ACCESS_DENIED) return false;
    TLOG_ERROR << "创建单实例互斥量失败,last error:" << err << " " << UtilFunc::LogText(name_);
    return true;
  }
  // An abandoned mutex (a holder that crashed) is ours now like a free one.
  const DWORD wait = WaitForSingleObject(mutex_.get(), waitMs);
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  if (!held_) mutex_.reset();
  return held_;
}

void CSingleInstance::Release() {
  if (held_) ReleaseMutex(mutex_.get());
  held_ = false;
  mutex_.reset();
}

int CSingleInstance::StartSuccessor(const std::wstring& path, const std::wstring& parameters) {
  Release();
  return UtilFunc::RunProcess(path, parameters, nullptr, 1, 0);
}

int RefuseSecondInstance(bool silent, void (*notify)(const std::wstring& text)) {
  const std::wstring text = GetString(L"notoneinstace");
  TLOG_ERROR << UtilFunc::WideToCodePage(text, 936);
  if (!silent && notify) notify(text);
  return ExitCode::AnotherSetup;
}
