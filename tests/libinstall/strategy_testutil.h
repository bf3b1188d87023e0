#pragma once
// Shared by the setup-strategy tests: kind elements from XML text, and the
// macro table set for one test and restored after it.
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <string>

#include "libinstall/installstrategy.h"

namespace strategytest {

// Parses `xml` (one kind element, UTF-8) into a new strategy of type T.
template <class T>
void LoadKind(T& strategy, const std::string& xml) {
  boost::property_tree::ptree doc;
  std::istringstream in(xml);
  boost::property_tree::read_xml(in, doc);
  strategy.LoadCfg(doc.begin()->second);
}

class CMacroScope {
 public:
  CMacroScope(const std::wstring& instDir, const std::wstring& version) : saved_(GetMacroMap()) {
    GetMacroMap().clear();
    if (!instDir.empty()) GetMacroMap()[kMacroInstDir] = instDir;
    if (!version.empty()) GetMacroMap()[kMacroVersion] = version;
  }
  ~CMacroScope() { GetMacroMap() = saved_; }

 private:
  MacroMap saved_;
};

}  // namespace strategytest
