#pragma once
// Base of every object built from an XML element: skins, styles, controls.
#include <string>

#include <boost/property_tree/ptree.hpp>

class CSWObject {
 public:
  virtual ~CSWObject() = default;
  // True when the name is this class's element tag.
  virtual bool MatchTag(const std::string& name) const = 0;
  // Applies every child of the node as an attribute, in document order.
  virtual bool Load(const boost::property_tree::ptree& node);
  // Applies one attribute; true when the name was recognised. Overrides ask
  // their base first.
  virtual bool SetAttribute(std::string name, std::string value);
};
