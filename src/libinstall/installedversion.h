#pragma once
// The version an install root holds: the name of its version folder.
#include <string>

// The installed version from root\Corvo.ini [Common] Version, or an empty
// string when it is missing or not a single folder name.
std::wstring ReadInstalledVersion(const std::wstring& root);
