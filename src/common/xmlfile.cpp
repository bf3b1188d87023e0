/*
 * Loads XML documents into a Boost property tree, from a file or from bytes already in memory.
 * ReadFileBytes reads a whole file through its wide path. ReadXmlText skips a leading byte-order
 * mark and hands the rest to read_xml. ReadXmlFile chains the two, and ParseXmlDocument turns a
 * reader error into a logged false.
 */
#include "common/xmlfile.h"

#include <windows.h>

#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "common/handles.h"
#include "common/log.h"

namespace UtilFunc {

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  CHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  // Documents are small; anything past 64 MiB is not one of ours.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (64 << 20)) return false;
  bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes->empty() &&
      (!::ReadFile(file.get(), &(*bytes)[0], static_cast<DWORD>(bytes->size()), &got, nullptr) || got != bytes->size()))
    return false;
  return true;
}

void ReadXmlText(const std::string& bytes, boost::property_tree::ptree& tree) {
  // A text shorter than three bytes compares unequal and is parsed whole.
  const size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::istringstream in(bytes.substr(skip));
  boost::property_tree::read_xml(in, tree);
}

bool ParseXmlDocument(const std::string& bytes, boost::property_tree::ptree* tree) {
  try {
    ReadXmlText(bytes, *tree);
    return true;
  } catch (const boost::property_tree::ptree_error& e) {
    TLOG_ERROR << "XML解析失败:" << e.what();
    return false;
  }
}

void ReadXmlFile(const std::wstring& path, boost::property_tree::ptree& tree) {
  std::string bytes;
  // An unreadable file throws the reader's own error type.
  if (!ReadFileBytes(path, &bytes))
    throw boost::property_tree::xml_parser_error("cannot open file", WideToUtf8(path), 0);
  ReadXmlText(bytes, tree);
}

}  // namespace UtilFunc
