#pragma once
// Layout documents (resources 500, 501): a window element with one view.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include <boost/property_tree/ptree.hpp>

class CSWView;

// Receives the window element's attributes (width, height).
typedef std::function<void(const boost::property_tree::ptree&)> WindowAttrHandler;

// Builds the view's tree from the document. False on a missing document or
// any error in it; controls made before the error stay.
bool LoadLayoutXml(const std::string& xml, CSWView& view, const WindowAttrHandler& onWindow);
bool LoadLayoutResource(uint32_t id, CSWView& view, const WindowAttrHandler& onWindow, HMODULE module = nullptr);
