#pragma once
// The UI vocabulary documents (strings 201, skins 202, styles 203) and their
// process-wide registries.
#include <windows.h>

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree.hpp>

class CSWSkin;
class CSWStyle;

// Copies resource `id` (low 16 bits) of the named type out of the module
// (null: the program's own file). False when missing or empty.
bool LoadResourceData(uint32_t id, const std::wstring& type, std::string* out, HMODULE module = nullptr);

// Parses an XML document the way every resource document is read (a leading
// byte-order mark is skipped). False, with a log line, on a reader error.
bool ParseXmlDocument(const std::string& bytes, boost::property_tree::ptree* tree);

// Load resources 201, 202, 203 of the module. On an error they stop there
// and return false; entries stored before it stay.
bool LoadStringTable(HMODULE module = nullptr);
bool LoadSkins(HMODULE module = nullptr);
bool LoadStyles(HMODULE module = nullptr);
// The same from document text.
bool LoadStringTableXml(const std::string& xml);
bool LoadSkinsXml(const std::string& xml);
bool LoadStylesXml(const std::string& xml);

// The text of a string id, or an empty text; valid for the process's life.
const std::wstring& GetString(const std::wstring& id);
// None when the id is unknown.
CSWSkin* FindSkin(const std::string& id);
CSWStyle* FindStyle(const std::string& id);

// A text with a "~" stands for the string-table entry named after it.
std::wstring ResolveStringRef(const std::wstring& text);
