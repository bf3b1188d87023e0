#include "skinui/fontfamily.h"

#include <map>
#include <mutex>
#include <tuple>

using namespace Gdiplus;

namespace UtilFunc {
namespace {

// The generic family is made once and kept for the process; null on a
// system without any sans-serif face (then text is left out, not a crash).
const FontFamily* GenericSans() {
  static FontFamily* family = [] {
    const FontFamily* generic = FontFamily::GenericSansSerif();
    return generic ? generic->Clone() : nullptr;
  }();
  return family;
}

}  // namespace

// Every system the programs run on (Windows 7 and later) carries this face.
std::wstring UiFontFamilyName() { return L"\x5FAE\x8F6F\x96C5\x9ED1"; }

std::unique_ptr<Font> CreateUiFont(const std::wstring& family, float size, int style) {
  FontFamily named(family.c_str());
  if (named.GetLastStatus() == Ok) {
    auto font = std::make_unique<Font>(&named, size, style, UnitPixel);
    if (font->GetLastStatus() == Ok) return font;
  }
  if (const FontFamily* generic = GenericSans()) {
    auto font = std::make_unique<Font>(generic, size, style, UnitPixel);
    if (font->GetLastStatus() == Ok) return font;
  }
  return nullptr;
}

}  // namespace UtilFunc

namespace UtilFunc {

const Font* SharedUiFont(const std::wstring& family, float size, int style) {
  typedef std::tuple<std::wstring, float, int> Key;
  static std::mutex lock;
  static auto* fonts = new std::map<Key, std::unique_ptr<Font>>();  // lives until exit
  std::lock_guard<std::mutex> guard(lock);
  Key key(family, size, style);
  auto it = fonts->find(key);
  if (it != fonts->end()) return it->second.get();
  std::unique_ptr<Font> font = CreateUiFont(family, size, style);
  if (!font) return nullptr;  // not kept: a later draw tries again
  std::unique_ptr<Font>& slot = (*fonts)[key];
  slot = std::move(font);
  return slot.get();
}

}  // namespace UtilFunc
