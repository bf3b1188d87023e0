#pragma once
// Shared by the skin drawing tests: a skin made from one element's
// attributes, and a canvas of premultiplied pixels as the window image holds
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/swsurface.h"

namespace skintest {

// The process-wide DPI factor for one scope; the previous one comes back even
// when an assertion leaves the test early.
class CDpiScope {
 public:
  explicit CDpiScope(int percent) : previous_(GetDpiScale().Percent) { OverrideDpiPercent(percent); }
  ~CDpiScope() { OverrideDpiPercent(previous_); }
  CDpiScope(const CDpiScope&) = delete;
  CDpiScope& operator=(const CDpiScope&) = delete;

 private:
  int32_t previous_;
};

// Loaded at the current DPI factor.
inline std::unique_ptr<CSWSkin> LoadSkin(const std::string& attrs) {
  boost::property_tree::ptree tree;
  EXPECT_TRUE(ParseXmlDocument("<skin " + attrs + "/>", &tree));
  auto skin = std::make_unique<CSWSkin>();
  skin->Load(tree.get_child("skin.<xmlattr>"));
  return skin;
}

struct PixelCanvas {
  PixelCanvas(int w, int h) : bitmap(w, h, PixelFormat32bppPARGB), graphics(&bitmap), surface(&graphics) {}
  Gdiplus::ARGB At(int x, int y) {
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
  }
  Gdiplus::Bitmap bitmap;
  Gdiplus::Graphics graphics;
  CSWGdiplusSurface surface;
};

}  // namespace skintest
