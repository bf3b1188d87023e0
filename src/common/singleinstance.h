#pragma once
// One setup program at a time on the machine: the installer and the
// uninstaller hold the same named mutex (in the global namespace, so other
// sessions count too) while they run; a second one is refused and touches
// nothing.
#include <windows.h>

#include <string>

#include "common/handles.h"

class CSingleInstance {
 public:
  // `name` is the string table's install_mutex_name.
  explicit CSingleInstance(std::wstring name);
  ~CSingleInstance();  // releases the mutex when held
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // Takes the mutex, waiting up to `waitMs` for a holder that is ending.
  // False only when another instance holds it. A mutex that cannot be made
  // at all is logged and counts as taken: the lock must not stop a setup.
  bool Acquire(DWORD waitMs = 0);
  void Release();
  bool Held() const { return held_; }

  // Retry: starts `path` (shown, no wait) after giving up the mutex, so the
  // new instance is not refused by this ending one. 1 when started.
  int StartSuccessor(const std::wstring& path, const std::wstring& parameters);

 private:
  std::wstring name_;
  UtilFunc::CHandle mutex_;
  bool held_ = false;
};

// Another setup program holds the lock: logs the refusal and, unless silent,
// hands its text (string notoneinstace) to `notify` for the user. Returns the
// entry's exit code, the same either way: "another setup is running".
int RefuseSecondInstance(bool silent, void (*notify)(const std::wstring& text));
