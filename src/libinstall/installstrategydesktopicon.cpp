/*
 * Reads desktopicon items and creates or deletes their shell links on the all-users desktop.
 * LoadCfg expands macros in the target and the icon but keeps the link and the arguments as
 * written. Install and Uninstall both resolve each link through LinkPath below the checked desktop
 * folder and skip any item whose path is refused.
 */
#include "libinstall/installstrategydesktopicon.h"

#include <windows.h>

#include "common/log.h"

void CSetupStrategyForDesktopIcon::LoadCfg(const boost::property_tree::ptree& node) {
  for (const auto& child : node) {
    const boost::property_tree::ptree& attrs = SetupItem::Attributes(child.second);
    DesktopIconItem item;
    item.file = ExpandMacros(SetupItem::Wide(attrs, "file"));
    item.link = SetupItem::Wide(attrs, "link");
    item.cmd = SetupItem::Wide(attrs, "cmd");
    item.icon = ExpandMacros(SetupItem::Wide(attrs, "icon"));
    items_.push_back(item);
  }
}

std::wstring CSetupStrategyForDesktopIcon::BaseFolder() const {
  return UtilFunc::ShellFolder(UtilFunc::SpecialFolder::CommonDesktop);
}

void CSetupStrategyForDesktopIcon::Install() {
  // An empty base stops every item, so no link is ever placed relative to an empty folder.
  const std::wstring base = CheckedBaseFolder();
  if (base.empty()) return;
  for (const DesktopIconItem& item : items_) {
    std::wstring path;
    // CreateShortcut's result is not used; it logs its own failures, and the next item still runs.
    if (LinkPath(base, item.link, &path)) UtilFunc::CreateShortcut(item.file, item.cmd, path, item.icon);
  }
}

void CSetupStrategyForDesktopIcon::Uninstall() {
  const std::wstring base = CheckedBaseFolder();
  if (base.empty()) return;
  for (const DesktopIconItem& item : items_) {
    std::wstring path;
    // Refused paths and successful deletions both go straight to the next item; only a failed
    // DeleteFileW reaches the error check below.
    if (!LinkPath(base, item.link, &path) || ::DeleteFileW(path.c_str())) continue;
    const DWORD err = ::GetLastError();
    // A link that is already gone is fine.
    if (err != ERROR_FILE_NOT_FOUND)
      TLOG_ERROR << "DeleteFile失败,last error:" << err << " " << UtilFunc::LogText(path);
  }
}
