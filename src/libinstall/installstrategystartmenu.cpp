/*
 * Reads startmenu items and creates or removes their shell links in the all-users Programs folder.
 * Install creates one link per item without an icon. Uninstall deletes whatever the checked path
 * names: a folder through DeleteFolder, a file through DeleteFileW.
 */
#include "libinstall/installstrategystartmenu.h"

#include <windows.h>

#include "common/log.h"
#include "common/utilfunc.h"

void CSetupStrategyForStartMenu::LoadCfg(const boost::property_tree::ptree& node) {
  for (const auto& child : node) {
    const boost::property_tree::ptree& attrs = SetupItem::Attributes(child.second);
    StartMenuItem item;
    item.file = ExpandMacros(SetupItem::Wide(attrs, "file"));
    item.link = SetupItem::Wide(attrs, "link");
    item.cmd = SetupItem::Wide(attrs, "cmd");
    items_.push_back(item);
  }
}

std::wstring CSetupStrategyForStartMenu::BaseFolder() const {
  return UtilFunc::ShellFolder(UtilFunc::SpecialFolder::CommonPrograms);
}

void CSetupStrategyForStartMenu::Install() {
  const std::wstring base = CheckedBaseFolder();
  if (base.empty()) return;
  for (const StartMenuItem& item : items_) {
    std::wstring path;
    // An empty icon makes CreateShortcut leave the icon location unset.
    if (LinkPath(base, item.link, &path)) UtilFunc::CreateShortcut(item.file, item.cmd, path, std::wstring());
  }
}

void CSetupStrategyForStartMenu::Uninstall() {
  const std::wstring base = CheckedBaseFolder();
  if (base.empty()) return;
  for (const StartMenuItem& item : items_) {
    std::wstring path;
    if (!LinkPath(base, item.link, &path)) continue;
    DWORD attrs = ::GetFileAttributesW(path.c_str());
    // A path that does not exist is skipped without a message, so a repeated uninstall stays
    // quiet.
    if (attrs == INVALID_FILE_ATTRIBUTES) continue;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
      UtilFunc::DeleteFolder(path, 1);
    else if (!::DeleteFileW(path.c_str())) {
      const DWORD err = ::GetLastError();
      // No ERROR_FILE_NOT_FOUND filter is used here, because the attribute check above already
      // passed over paths that do not exist.
      TLOG_ERROR << "DeleteFile失败,last error:" << err << " " << UtilFunc::LogText(path);
    }
  }
}
