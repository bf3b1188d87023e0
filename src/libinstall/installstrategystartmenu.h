#pragma once
// The "startmenu" kind: links (and their folders) in the all-users Programs
// folder of the Start menu.
#include <list>
#include <string>

#include "libinstall/installstrategyshortcut.h"

struct StartMenuItem {
  std::wstring file;  // target, macro-expanded
  std::wstring link;  // relative to the Programs folder: a link, or on uninstall a folder
  std::wstring cmd;   // arguments
};

class CSetupStrategyForStartMenu : public CShortcutStrategyBase {
 public:
  void LoadCfg(const boost::property_tree::ptree& node) override;
  void Install() override;
  void Uninstall() override;
  std::wstring BaseFolder() const override;
  const std::list<StartMenuItem>& Items() const { return items_; }

 private:
  std::list<StartMenuItem> items_;
};
