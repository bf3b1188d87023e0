#pragma once
// Reading XML documents: those of a payload (setup.xml, staticconfig.xml) and
// the resource documents. Every reader skips a leading byte-order mark. Files
// are opened by their wide path, so install roots outside the ANSI code page
// work.
#include <boost/property_tree/ptree.hpp>
#include <string>

#include "common/textconv.h"

namespace UtilFunc {

// The whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::wstring& path, std::string* bytes);

// Parses document text with the property tree's XML reader (default flags),
// a leading byte-order mark skipped. Throws boost::property_tree::ptree_error.
void ReadXmlText(const std::string& bytes, boost::property_tree::ptree& tree);
// The same without throwing: false, with a log line, on a reader error.
bool ParseXmlDocument(const std::string& bytes, boost::property_tree::ptree* tree);

// Parses the file with the property tree's XML reader (default flags); a
// leading byte-order mark is skipped. Throws boost::property_tree::ptree_error
// (xml_parser_error "cannot open file" when unreadable), as read_xml does.
void ReadXmlFile(const std::wstring& path, boost::property_tree::ptree& tree);

}  // namespace UtilFunc
