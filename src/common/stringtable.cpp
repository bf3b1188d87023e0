/*
 * Fills a process-wide map of string id to text from the XML string table, and looks texts up in
 * it.
 */
#include "common/stringtable.h"

#include <map>

#include "common/resource.h"
#include "common/textconv.h"

namespace {

// Lives until the process ends.
std::map<std::wstring, std::wstring>& Strings() {
  static auto* m = new std::map<std::wstring, std::wstring>();
  return *m;
}

}  // namespace

bool LoadStringTableXml(const std::string& xml) {
  return ForEachResourceEntry(xml, "strings", [](const std::string& id, const boost::property_tree::ptree& node) {
    // A repeated id overwrites the earlier text. The node's own text is the value, converted from
    // UTF-8.
    Strings()[UtilFunc::Utf8ToWide(id)] = UtilFunc::Utf8ToWide(node.data());
  });
}

bool LoadStringTable(HMODULE module) { return LoadXmlResource(201, module, LoadStringTableXml); }

const std::wstring& GetString(const std::wstring& id) {
  static const std::wstring empty;
  auto& m = Strings();
  auto it = m.find(id);
  // A missing id returns a static empty string, so the returned reference stays valid.
  return it == m.end() ? empty : it->second;
}
