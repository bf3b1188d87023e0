/*
 * Converts between UTF-16 and a Windows code page using two calls each way: one measures the
 * output length, and one fills a buffer of exactly that size.
 */
#include "common/textconv.h"

#include <windows.h>

namespace UtilFunc {

std::wstring CodePageToWide(const std::string& text, unsigned codePage) {
  // Empty input returns empty before the API is called.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The length is passed explicitly, so the measured size has no terminator and `out` holds
  // exactly the text. A failed measure gives empty.
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::wstring Utf8ToWide(const std::string& utf8) { return CodePageToWide(utf8, CP_UTF8); }

std::string WideToCodePage(const std::wstring& wide, unsigned codePage) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::string WideToUtf8(const std::wstring& wide) { return WideToCodePage(wide, CP_UTF8); }

}  // namespace UtilFunc
