#pragma once
// The program's own resources: raw bytes, and the XML documents of type "XML"
// whose root holds one child per entry, each with an "id" attribute.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include <boost/property_tree/ptree.hpp>

// Copies resource `id` (low 16 bits) of the named type out of the module
// (null: the program's own file). False when missing or empty.
bool LoadResourceData(uint32_t id, const std::wstring& type, std::string* out, HMODULE module = nullptr);

// Calls `each` with the id and node of every child of `rootName`. False, with
// a log line, on a reader error, a missing or empty root, or a child without
// an id; the entries handed out before it stay handed out.
using ResourceEntryFn = std::function<void(const std::string& id, const boost::property_tree::ptree& node)>;
bool ForEachResourceEntry(const std::string& xml, const char* rootName, const ResourceEntryFn& each);

// Reads XML resource `id` of the module and hands its text to `loader`;
// false (logged) when the resource is missing.
bool LoadXmlResource(uint32_t id, HMODULE module, bool (*loader)(const std::string&));
