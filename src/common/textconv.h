#pragma once
// Conversions between the UTF-16 texts of the programs and narrow texts:
// UTF-8 (XML documents) and the ANSI code page (log lines, batch files).
#include <string>

namespace UtilFunc {

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
// The text in a Windows code page (CP_ACP, CP_UTF8, 936, ...).
std::string WideToCodePage(const std::wstring& wide, unsigned codePage);
std::wstring CodePageToWide(const std::string& text, unsigned codePage);

}  // namespace UtilFunc
