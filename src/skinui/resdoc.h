#pragma once
// The UI vocabulary documents (skins 202, styles 203) and their process-wide
// registries. The string table (201) and the resource readers live in
// common, below the framework; they are part of the vocabulary all the same.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "common/resource.h"
#include "common/stringtable.h"
#include "common/xmlfile.h"

class CSWSkin;
class CSWStyle;

using UtilFunc::ParseXmlDocument;

// Load resources 202, 203 of the module. On an error they stop there and
// return false; entries stored before it stay.
bool LoadSkins(HMODULE module = nullptr);
bool LoadStyles(HMODULE module = nullptr);
// The same from document text.
bool LoadSkinsXml(const std::string& xml);
bool LoadStylesXml(const std::string& xml);

// None when the id is unknown.
CSWSkin* FindSkin(const std::string& id);
CSWStyle* FindStyle(const std::string& id);
// Every registered skin, in id order.
std::vector<CSWSkin*> RegisteredSkins();

// A text with a "~" stands for the string-table entry named after it.
std::wstring ResolveStringRef(const std::wstring& text);
