/*
 * Turns a style's markup attributes into fields and those fields into the format a surface draws
 * text with. SetAttribute fills colours, font values and alignments; FormatFor picks colour and
 * font style by state and scales the size by DPI; DrawText passes the float rectangle, text and
 * format to the surface.
 */
#include "skinui/swstyle.h"

#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/fontfamily.h"

namespace {

// "left|top", "middle", "right|bottom" -> 0, 1, 2; -1 when unknown.
int Align(const std::string& value, const char* nearName, const char* farName) {
  if (value == nearName) return 0;
  if (value == "middle") return 1;
  if (value == farName) return 2;
  return -1;
}

}  // namespace

bool CSWStyle::SetAttribute(std::string name, std::string value) {
  if (CSWObject::SetAttribute(name, value)) return true;
  using namespace UtilFunc;
  if (name == "FontSize")
    FontSize = AttrToInt(value);
  else if (name == "FontStyle")
    FontStyle = AttrToInt(value);
  else if (name == "HoverFontStyle")
    HoverFontStyle = AttrToInt(value);
  else if (name == "NormalTextColor")
    NormalTextColor = AttrToColor(value);
  else if (name == "HoverTextColor")
    HoverTextColor = AttrToColor(value);
  else if (name == "PushTextColor")
    PushTextColor = AttrToColor(value);
  else if (name == "DisableTextColor")
    DisableTextColor = AttrToColor(value);
  else if (name == "HAlign" || name == "VAlign") {
    bool h = name == "HAlign";
    int a = h ? Align(value, "left", "right") : Align(value, "top", "bottom");
    // An unknown alignment word is refused like an unknown name, and the field keeps its value.
    if (a < 0) return false;
    (h ? HAlign : VAlign) = a;
  } else {
    return false;
  }
  return true;
}

SWTextFormat CSWStyle::FormatFor(int state) const {
  SWTextFormat f;
  // Any state other than 1, 2 or 4, including 3, takes the normal colour.
  f.color = state == 1 ? HoverTextColor : state == 2 ? PushTextColor : state == 4 ? DisableTextColor : NormalTextColor;
  // States 1 to 3 OR the hover bits in: FontStyle 2 with HoverFontStyle 1 gives 3 there and 2
  // elsewhere.
  f.fontStyle = (state >= 1 && state <= 3) ? (FontStyle | HoverFontStyle) : FontStyle;
  f.family = UtilFunc::UiFontFamilyName();
  f.size = static_cast<float>(ScaleByDpi(FontSize));
  f.hAlign = HAlign;
  f.vAlign = VAlign;
  return f;
}

void CSWStyle::DrawText(ISWSurface& surface, const Gdiplus::Rect& rect, const std::wstring& text, int state) const {
  Gdiplus::RectF rc(static_cast<float>(rect.X), static_cast<float>(rect.Y), static_cast<float>(rect.Width),
                    static_cast<float>(rect.Height));
  // The text ends at its first NUL, as the drawing API reads it.
  surface.DrawString(std::wstring(text.c_str()), rc, FormatFor(state));
}
