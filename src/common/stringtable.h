#pragma once
// The process-wide string table (XML resource 201): the texts of both
// programs, looked up by id. Used by the silent paths as well as the windows.
#include <windows.h>

#include <string>

// Loads resource 201 of the module. On an error it stops there and returns
// false; entries stored before it stay.
bool LoadStringTable(HMODULE module = nullptr);
// The same from document text.
bool LoadStringTableXml(const std::string& xml);

// The text of a string id, or an empty text; valid for the process's life.
const std::wstring& GetString(const std::wstring& id);
