#pragma once
// The widget classes by tag. Here they carry only what the tree needs of
// them (tag, cursor, own window); drawing and input come with the widgets.
#include "skinui/swcontrol.h"

#define SW_WIDGET(Class, Base, Tag, Hand)                                              \
  class Class : public Base {                                                          \
   public:                                                                             \
    bool MatchTag(const std::string& name) const override { return name == Tag; }      \
    bool WantsHandCursor() const override { return Hand; }                             \
  };

SW_WIDGET(CSWText, CSWControl, "text", false)
SW_WIDGET(CSWLink, CSWText, "link", true)
SW_WIDGET(CSWImage, CSWControl, "img", false)
SW_WIDGET(CSWGifImage, CSWImage, "gif", false)
SW_WIDGET(CSWButton, CSWControl, "button", true)
SW_WIDGET(CSWCheckBox, CSWControl, "checkbox", true)
SW_WIDGET(CSWProgressBar, CSWControl, "progressbar", false)
SW_WIDGET(CSWScrollbar, CSWControl, "scrollbar", false)
SW_WIDGET(CSWList, CSWControl, "list", true)
#undef SW_WIDGET

// Edit controls host a real system window.
class CSWEdit : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "edit"; }
  bool WantsHandCursor() const override { return false; }
  bool HasWindow() const override { return true; }
};

class CSWRichEdit : public CSWControl {
 public:
  bool MatchTag(const std::string& name) const override { return name == "richedit"; }
  bool WantsHandCursor() const override { return false; }
  bool HasWindow() const override { return true; }
};
