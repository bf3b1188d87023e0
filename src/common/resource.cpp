/*
 * Reads the module's embedded resources and walks the XML documents among them, handing each child
 * of a named root, with its id, to a callback.
 */
#include "common/resource.h"

#include "common/log.h"
#include "common/xmlfile.h"

namespace pt = boost::property_tree;

bool LoadResourceData(uint32_t id, const std::wstring& type, std::string* out, HMODULE module) {
  // Only the low 16 bits form the integer resource id: 0x100C9 is looked up as 201.
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), type.c_str());
  if (!res) return false;
  DWORD size = SizeofResource(module, res);
  HGLOBAL handle = LoadResource(module, res);
  const void* data = handle ? LockResource(handle) : nullptr;
  // A resource that is missing, cannot be locked or has no bytes returns false; otherwise its
  // bytes are copied into `out`.
  if (!data || size == 0) return false;
  out->assign(static_cast<const char*>(data), size);
  return true;
}

bool ForEachResourceEntry(const std::string& xml, const char* rootName, const ResourceEntryFn& each) {
  pt::ptree tree;
  if (!UtilFunc::ParseXmlDocument(xml, &tree)) return false;
  try {
    const pt::ptree& root = tree.get_child(rootName);
    if (root.empty()) return false;
    for (const auto& child : root) {
      // get throws ptree_error for a child without an id attribute. The catch below then ends the
      // walk, and the entries already handed out stay handed out.
      std::string id = child.second.get<std::string>("<xmlattr>.id");
      each(id, child.second);
    }
    return true;
  } catch (const pt::ptree_error& e) {
    TLOG_ERROR << "读取资源文档失败:" << rootName << "," << e.what();
    return false;
  }
}

bool LoadXmlResource(uint32_t id, HMODULE module, bool (*loader)(const std::string&)) {
  std::string bytes;
  if (!LoadResourceData(id, L"XML", &bytes, module)) {
    TLOG_ERROR << "资源文档不存在:" << id;
    return false;
  }
  return loader(bytes);
}
