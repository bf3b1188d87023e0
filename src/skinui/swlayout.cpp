/*
 * Turns a layout document into a view's controls: the resource loader fetches an XML resource's
 * bytes, and the parser gives the window element's attributes to the caller's handler and its view
 * element to the view.
 */
#include "skinui/swlayout.h"

#include "common/log.h"
#include "skinui/resdoc.h"
#include "skinui/swview.h"

namespace pt = boost::property_tree;

bool LoadLayoutXml(const std::string& xml, CSWView& view, const WindowAttrHandler& onWindow) {
  pt::ptree tree;
  if (!ParseXmlDocument(xml, &tree)) return false;
  try {
    const pt::ptree& window = tree.get_child("window");
    if (window.empty()) return false;
    // A window element without attributes or without a view child makes get_child throw, and the
    // catch turns that into false.
    const pt::ptree& attrs = window.get_child("<xmlattr>");
    if (!attrs.empty() && onWindow) onWindow(attrs);
    const pt::ptree& element = window.get_child("view");
    if (!element.empty()) view.Load(element);
    return true;
  } catch (const pt::ptree_error& e) {
    TLOG_ERROR << "布局加载失败:" << e.what();
    return false;
  }
}

bool LoadLayoutResource(uint32_t id, CSWView& view, const WindowAttrHandler& onWindow, HMODULE module) {
  std::string bytes;
  if (!LoadResourceData(id, L"XML", &bytes, module)) {
    TLOG_ERROR << "布局资源不存在:" << id;
    return false;
  }
  return LoadLayoutXml(bytes, view, onWindow);
}
