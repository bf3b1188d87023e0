#pragma once
// The "process" kind: starts helper programs of the application, each with
// an optional bounded wait. Install and uninstall do the same.
#include <windows.h>

#include <list>
#include <string>

#include "libinstall/installstrategy.h"

struct ProcessItem {
  std::wstring path;
  std::wstring param;
  DWORD wait = 0;  // milliseconds; 0 does not wait, 0xFFFFFFFF waits for the end
  bool show = false;
};

class CSetupStrategyForProcess : public ISetupStrategy {
 public:
  void LoadCfg(const boost::property_tree::ptree& node) override;
  void Install() override { Run(); }
  void Uninstall() override { Run(); }
  const std::list<ProcessItem>& Items() const { return items_; }

 private:
  void Run();
  std::list<ProcessItem> items_;
};
