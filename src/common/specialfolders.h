#pragma once
// The shell folders the programs read and write, and the running program's
// own path, asked in one place. Tests point a folder elsewhere with
// CSpecialFolderOverride, so they see what the programs will touch.
#include <string>

namespace UtilFunc {

enum class SpecialFolder {
  CommonDocuments,  // the log and cop.ini (created when missing)
  ProgramFilesX86,  // the default install root's parent
  CommonDesktop,    // desktop links
  CommonPrograms,   // Start menu links (the default location, not a redirected one)
  RoamingAppData,   // the user's data of the application
};

// The folder without a trailing backslash; empty, with a log line, when the
// shell has none.
std::wstring GetSpecialFolder(SpecialFolder which);

// The running program's file path (no length limit); empty when unreadable.
std::wstring ModulePath();
// Its folder with a trailing backslash; empty when unreadable.
std::wstring ModuleFolder();

// Replaces one folder for the owner's lifetime (tests); the previous answer
// comes back when it goes.
class CSpecialFolderOverride {
 public:
  CSpecialFolderOverride(SpecialFolder which, const std::wstring& path);
  ~CSpecialFolderOverride();
  CSpecialFolderOverride(const CSpecialFolderOverride&) = delete;
  CSpecialFolderOverride& operator=(const CSpecialFolderOverride&) = delete;

 private:
  SpecialFolder which_;
  bool hadPrevious_;
  std::wstring previous_;
};

}  // namespace UtilFunc
