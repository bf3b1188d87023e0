#pragma once
// The "desktopicon" kind: links on the all-users desktop.
#include <list>
#include <string>

#include "libinstall/installstrategyshortcut.h"

struct DesktopIconItem {
  std::wstring file;  // target, macro-expanded
  std::wstring link;  // relative to the desktop folder
  std::wstring cmd;   // arguments
  std::wstring icon;  // macro-expanded; empty: the target's own icon
};

class CSetupStrategyForDesktopIcon : public CShortcutStrategyBase {
 public:
  void LoadCfg(const boost::property_tree::ptree& node) override;
  void Install() override;
  void Uninstall() override;
  std::wstring BaseFolder() const override;
  const std::list<DesktopIconItem>& Items() const { return items_; }

 private:
  std::list<DesktopIconItem> items_;
};
