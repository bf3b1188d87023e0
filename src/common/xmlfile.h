#pragma once
// Reading the XML documents of a payload (setup.xml, staticconfig.xml) and
// their UTF-8 texts. Files are opened by their wide path, so install roots
// outside the ANSI code page work.
#include <boost/property_tree/ptree.hpp>
#include <string>

#include "common/textconv.h"

namespace UtilFunc {

// The whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::wstring& path, std::string* bytes);

// Parses the file with the property tree's XML reader (default flags); a
// leading byte-order mark is skipped. Throws boost::property_tree::ptree_error
// (xml_parser_error "cannot open file" when unreadable), as read_xml does.
void ReadXmlFile(const std::wstring& path, boost::property_tree::ptree& tree);

}  // namespace UtilFunc
