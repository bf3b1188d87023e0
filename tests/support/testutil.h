#pragma once
// Small helpers the test programs share: a throwaway folder, file I/O and
// the demo application running from a given path.
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace testutil {

// A fresh folder below the temp folder, removed with everything in it.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  // With a trailing backslash.
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& rel) const { return path_ + rel; }

 private:
  std::wstring path_;
};

bool WriteFile(const std::wstring& path, const std::string& bytes);
// Creates the missing parent folders first.
bool WriteFileMkdirs(const std::wstring& path, const std::string& bytes);
bool ReadFile(const std::wstring& path, std::string* bytes);
bool Exists(const std::wstring& path);
bool IsDir(const std::wstring& path);
// Removes a tree without the code under test (links are unlinked, not followed).
void RemoveTree(const std::wstring& path);
// The log file's contents from byte `from` on (to check the lines a step wrote).
std::string LogTail(size_t from);
size_t LogSize();
// The system's list of renames and deletions for the next restart, lower
// case, one path a line.
std::wstring PendingRenames();
// UTF-8 (u8"" literals) to UTF-16.
std::wstring Widen(const std::string& utf8);
// The folder of the running test program, with a trailing backslash.
std::wstring ModuleDir();

// The demo Corvo.exe (TARROW_DEMO_CORVO) copied to a path and started from
// there; ended when the owner goes.
class CDemoApp {
 public:
  CDemoApp() = default;
  ~CDemoApp();
  CDemoApp(const CDemoApp&) = delete;
  CDemoApp& operator=(const CDemoApp&) = delete;
  // True once the system lists the process under `exe`; false without a
  // demo or when it cannot be copied or started.
  bool Start(const std::wstring& exe);
  bool Running() const { return !Ended(0); }
  bool Ended(DWORD ms) const;

 private:
  UtilFunc::CHandle process_;
};

}  // namespace testutil
