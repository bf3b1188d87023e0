#pragma once
// What the desktop-icon and start-menu kinds share: writing a shell link and
// turning a document's relative link path into a path below the base folder.
#include <string>

#include "common/specialfolders.h"
#include "libinstall/installstrategy.h"

namespace UtilFunc {

// Writes a shell link at linkPath (creating its folder) to `target`, working
// in the target's folder, with optional arguments and icon (index 0). False
// (logged) when the link could not be created or saved. Needs COM on the thread.
bool CreateShortcut(const std::wstring& target, const std::wstring& arguments, const std::wstring& linkPath,
                    const std::wstring& icon);

// A shell folder with a trailing backslash; empty (logged) when the shell
// has none.
std::wstring ShellFolder(SpecialFolder which);

}  // namespace UtilFunc

class CShortcutStrategyBase : public ISetupStrategy {
 public:
  // The folder the links are relative to, with a trailing backslash; empty
  // when it cannot be found.
  virtual std::wstring BaseFolder() const = 0;

 protected:
  // BaseFolder(), or empty with an error line: links must never be placed
  // relative to a drive root.
  std::wstring CheckedBaseFolder() const;
  // base + link when the link is a plain relative path that stays strictly
  // below base; otherwise false with a log line.
  static bool LinkPath(const std::wstring& base, const std::wstring& link, std::wstring* out);
};
