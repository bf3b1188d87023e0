#pragma once
// The "reg" kind: install writes string and number values, uninstall deletes
// single values or whole key trees. Keys are those of the 32-bit view.
#include <windows.h>

#include <list>
#include <string>

#include "libinstall/installstrategy.h"

struct RegItem {
  HKEY root = nullptr;  // null when "key" names no known hive: the item does nothing
  std::wstring subkey;
  std::wstring subkeyname;
  std::wstring name;
  DWORD type = 0;  // REG_SZ, REG_DWORD or 0
  std::wstring value;
  DWORD number = 0;
};

class CSetupStrategyForReg : public ISetupStrategy {
 public:
  void LoadCfg(const boost::property_tree::ptree& node) override;
  void Install() override;
  void Uninstall() override;
  const std::list<RegItem>& Items() const { return items_; }

 private:
  std::list<RegItem> items_;
};
