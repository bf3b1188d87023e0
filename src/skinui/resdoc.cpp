#include "skinui/resdoc.h"

#include <map>
#include <memory>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "common/log.h"
#include "skinui/attrvalue.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"

namespace pt = boost::property_tree;

namespace {

// Registries live until the process ends.
std::map<std::wstring, std::wstring>& Strings() {
  static auto* m = new std::map<std::wstring, std::wstring>();
  return *m;
}
std::map<std::string, std::unique_ptr<CSWSkin>>& Skins() {
  static auto* m = new std::map<std::string, std::unique_ptr<CSWSkin>>();
  return *m;
}
std::map<std::string, std::unique_ptr<CSWStyle>>& Styles() {
  static auto* m = new std::map<std::string, std::unique_ptr<CSWStyle>>();
  return *m;
}

template <typename Each>
bool LoadDocument(const std::string& xml, const char* rootName, Each each) {
  pt::ptree tree;
  if (!ParseXmlDocument(xml, &tree)) return false;
  try {
    const pt::ptree& root = tree.get_child(rootName);
    if (root.empty()) return false;
    for (const auto& child : root) {
      std::string id = child.second.get<std::string>("<xmlattr>.id");
      each(id, child.second);
    }
    return true;
  } catch (const pt::ptree_error& e) {
    TLOG_ERROR << "读取资源文档失败:" << rootName << "," << e.what();
    return false;
  }
}

bool LoadFromModule(uint32_t id, HMODULE module, bool (*loader)(const std::string&)) {
  std::string bytes;
  if (!LoadResourceData(id, L"XML", &bytes, module)) {
    TLOG_ERROR << "资源文档不存在:" << id;
    return false;
  }
  return loader(bytes);
}

}  // namespace

bool LoadResourceData(uint32_t id, const std::wstring& type, std::string* out, HMODULE module) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), type.c_str());
  if (!res) return false;
  DWORD size = SizeofResource(module, res);
  HGLOBAL handle = LoadResource(module, res);
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data || size == 0) return false;
  out->assign(static_cast<const char*>(data), size);
  return true;
}

bool ParseXmlDocument(const std::string& bytes, pt::ptree* tree) {
  size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::istringstream in(bytes.substr(skip));
  try {
    pt::read_xml(in, *tree);
    return true;
  } catch (const pt::ptree_error& e) {
    TLOG_ERROR << "XML解析失败:" << e.what();
    return false;
  }
}

bool LoadStringTableXml(const std::string& xml) {
  return LoadDocument(xml, "strings", [](const std::string& id, const pt::ptree& node) {
    Strings()[UtilFunc::Utf8ToWide(id)] = UtilFunc::Utf8ToWide(node.data());
  });
}

bool LoadSkinsXml(const std::string& xml) {
  return LoadDocument(xml, "skins", [](const std::string& id, const pt::ptree& node) {
    auto skin = std::make_unique<CSWSkin>();
    skin->Load(node.get_child("<xmlattr>"));
    Skins()[id] = std::move(skin);
  });
}

bool LoadStylesXml(const std::string& xml) {
  return LoadDocument(xml, "styles", [](const std::string& id, const pt::ptree& node) {
    auto style = std::make_unique<CSWStyle>();
    style->Load(node.get_child("<xmlattr>"));
    Styles()[id] = std::move(style);
  });
}

bool LoadStringTable(HMODULE module) { return LoadFromModule(201, module, LoadStringTableXml); }
bool LoadSkins(HMODULE module) { return LoadFromModule(202, module, LoadSkinsXml); }
bool LoadStyles(HMODULE module) { return LoadFromModule(203, module, LoadStylesXml); }

const std::wstring& GetString(const std::wstring& id) {
  static const std::wstring empty;
  auto& m = Strings();
  auto it = m.find(id);
  return it == m.end() ? empty : it->second;
}

CSWSkin* FindSkin(const std::string& id) {
  auto it = Skins().find(id);
  return it == Skins().end() ? nullptr : it->second.get();
}

CSWStyle* FindStyle(const std::string& id) {
  auto it = Styles().find(id);
  return it == Styles().end() ? nullptr : it->second.get();
}

std::wstring ResolveStringRef(const std::wstring& text) {
  size_t tilde = text.find(L'~');
  if (tilde == std::wstring::npos) return text;
  return GetString(text.substr(tilde + 1));
}
