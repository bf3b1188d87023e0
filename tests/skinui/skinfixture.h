#pragma once
// Shared by the skin drawing tests: a skin made from one element's
// attributes, and a canvas of premultiplied pixels as the window image holds
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/swsurface.h"

namespace skintest {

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
