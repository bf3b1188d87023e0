/*
 * Reads process items and starts each program in document order, doing the same for install and
 * uninstall.
 */
#include "libinstall/installstrategyprocess.h"

#include "common/utilfunc.h"

void CSetupStrategyForProcess::LoadCfg(const boost::property_tree::ptree& node) {
  for (const auto& child : node) {
    const boost::property_tree::ptree& attrs = SetupItem::Attributes(child.second);
    ProcessItem item;
    item.path = ExpandMacros(SetupItem::Wide(attrs, "path"));
    item.param = ExpandMacros(SetupItem::Wide(attrs, "param"));
    std::string text;
    // Without a wait attribute the item keeps 0; "-1" parses to 0xFFFFFFFF.
    if (SetupItem::Text(attrs, "wait", &text)) item.wait = ParseDocumentNumber(text);
    // Off only when the attribute is absent or exactly "0"; "false" or an empty value count as on.
    item.show = SetupItem::Text(attrs, "show", &text) && text != "0";
    items_.push_back(item);
  }
}

void CSetupStrategyForProcess::Run() {
  // A program that does not start is skipped; RunProcess logs why.
  for (const ProcessItem& item : items_)
    UtilFunc::RunProcess(item.path, item.param, nullptr, item.show ? 1 : 0, item.wait);
}
