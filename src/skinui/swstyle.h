#pragma once
// A text style of the styles document.
#include <cstdint>
#include <string>

#include "skinui/swobject.h"
#include "skinui/swsurface.h"

class CSWStyle : public CSWObject {
 public:
  bool MatchTag(const std::string& name) const override { return name == "style"; }
  bool SetAttribute(std::string name, std::string value) override;

  // The format DrawText uses for a text state (0 normal, 1 hover, 2 pushed,
  // 3 hover font with normal colour, 4 disabled).
  SWTextFormat FormatFor(int state) const;
  void DrawText(ISWSurface& surface, const Gdiplus::Rect& rect, const std::wstring& text, int state) const;

  uint32_t NormalTextColor = 0;
  uint32_t HoverTextColor = 0;
  uint32_t PushTextColor = 0;
  uint32_t DisableTextColor = 0;
  int32_t FontSize = 12;
  int32_t FontStyle = 0;
  int32_t HoverFontStyle = 0;
  int32_t HAlign = 0;
  int32_t VAlign = 1;
};
