#pragma once
// Fonts for text drawing: the skins' face, else the generic sans-serif one.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <memory>
#include <string>

namespace UtilFunc {

// "微软雅黑".
std::wstring UiFontFamilyName();
// A pixel-sized font of the family; falls back to the generic sans-serif
// family. Null when neither can be made.
std::unique_ptr<Gdiplus::Font> CreateUiFont(const std::wstring& family, float size, int style);
// The same font made once per family, size and style and kept for the
// process, so that text drawing does not create a font every time.
const Gdiplus::Font* SharedUiFont(const std::wstring& family, float size, int style);

}  // namespace UtilFunc
