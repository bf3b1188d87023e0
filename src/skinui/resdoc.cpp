/*
 * Keeps two process-wide registries, one of skins and one of styles, keyed by id. Each loader
 * walks a document's entries through ForEachResourceEntry, builds an object from the entry's
 * attributes and stores it under its id. A repeated id replaces and destroys the earlier object,
 * so a pointer from FindSkin, FindStyle or RegisteredSkins stays valid only until its id is loaded
 * again.
 */
#include "skinui/resdoc.h"

#include <map>
#include <memory>

#include "skinui/attrvalue.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"

namespace pt = boost::property_tree;

namespace {

// Registries live until the process ends.
std::map<std::string, std::unique_ptr<CSWSkin>>& Skins() {
  static auto* m = new std::map<std::string, std::unique_ptr<CSWSkin>>();
  return *m;
}
std::map<std::string, std::unique_ptr<CSWStyle>>& Styles() {
  static auto* m = new std::map<std::string, std::unique_ptr<CSWStyle>>();
  return *m;
}

}  // namespace

bool LoadSkinsXml(const std::string& xml) {
  return ForEachResourceEntry(xml, "skins", [](const std::string& id, const pt::ptree& node) {
    auto skin = std::make_unique<CSWSkin>();
    // get_child throws ptree_bad_path when an entry has no attributes.
    skin->Load(node.get_child("<xmlattr>"));
    // Assigning over an existing id destroys the previous skin.
    Skins()[id] = std::move(skin);
  });
}

bool LoadStylesXml(const std::string& xml) {
  return ForEachResourceEntry(xml, "styles", [](const std::string& id, const pt::ptree& node) {
    auto style = std::make_unique<CSWStyle>();
    style->Load(node.get_child("<xmlattr>"));
    Styles()[id] = std::move(style);
  });
}

bool LoadSkins(HMODULE module) { return LoadXmlResource(202, module, LoadSkinsXml); }
bool LoadStyles(HMODULE module) { return LoadXmlResource(203, module, LoadStylesXml); }

CSWSkin* FindSkin(const std::string& id) {
  auto it = Skins().find(id);
  return it == Skins().end() ? nullptr : it->second.get();
}

std::vector<CSWSkin*> RegisteredSkins() {
  std::vector<CSWSkin*> out;
  // std::map iterates in ascending id order, which gives the documented order.
  for (const auto& entry : Skins()) out.push_back(entry.second.get());
  return out;
}

CSWStyle* FindStyle(const std::string& id) {
  auto it = Styles().find(id);
  return it == Styles().end() ? nullptr : it->second.get();
}

std::wstring ResolveStringRef(const std::wstring& text) {
  size_t tilde = text.find(L'~');
  if (tilde == std::wstring::npos) return text;
  // Only the part after the first tilde names the entry: "Press ~okbtn" looks up "okbtn", and
  // "Press " is dropped.
  return GetString(text.substr(tilde + 1));
}
