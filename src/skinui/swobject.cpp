/*
 * Each child's name and text go to SetAttribute, which here recognises none.
 */
#include "skinui/swobject.h"

bool CSWObject::Load(const boost::property_tree::ptree& node) {
  for (const auto& child : node) SetAttribute(child.first, child.second.data());
  return true;
}

bool CSWObject::SetAttribute(std::string, std::string) { return false; }
