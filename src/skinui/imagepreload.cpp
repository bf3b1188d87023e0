/*
 * Gathers the image and font references that drawing will need, each listed once, and warms the
 * image cache and the shared font cache on one worker thread that Stop ends and joins.
 */
#include "skinui/imagepreload.h"

#include <objbase.h>

#include <set>
#include <system_error>
#include <tuple>

#include "common/log.h"
#include "skinui/fontfamily.h"
#include "skinui/imagecache.h"
#include "skinui/resdoc.h"
#include "skinui/swcontrol.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"

std::vector<SWImageRef> PendingSkinImages() {
  std::vector<SWImageRef> out;
  std::set<uint32_t> seen;
  for (const CSWSkin* skin : RegisteredSkins()) {
    SWImageRef ref;
    if (skin->ImageResolved() || !skin->ImageSource(&ref.first, &ref.second) || ref.first == L"GIF") continue;
    // Ids are deduplicated by their low 16 bits, the part the resource lookup uses, so two ids
    // that differ only above those bits load once.
    if (seen.insert(ref.second & 0xFFFF).second) out.push_back(ref);
  }
  return out;
}

SWShownResources ShownResources(const CSWControl& root) {
  std::vector<const CSWSkin*> skins;
  std::vector<const CSWStyle*> styles;
  root.ListDrawn(&skins, &styles);
  SWShownResources out;
  std::set<uint32_t> seen;
  for (const CSWSkin* skin : skins) {
    SWImageRef ref;
    if (skin->ImageResolved() || !skin->ImageSource(&ref.first, &ref.second)) continue;
    if (seen.insert(ref.second & 0xFFFF).second) out.images.push_back(ref);
  }
  std::set<std::tuple<std::wstring, float, int>> fonts;
  for (const CSWStyle* style : styles) {
    // Only the format FormatFor gives for 0 is gathered, and fonts equal in family, size and style
    // are listed once.
    SWTextFormat f = style->FormatFor(0);
    if (fonts.emplace(f.family, f.size, f.fontStyle).second) out.fonts.push_back(f);
  }
  return out;
}

void CSWImagePreloader::Start(std::vector<SWImageRef> images, std::vector<SWTextFormat> fonts) {
  // A worker that has finished is still joinable until Stop joins it, so Start does nothing until
  // then.
  if ((images.empty() && fonts.empty()) || worker_.joinable()) return;
  // Reset before the thread exists, so that an earlier Stop does not end the new worker at once.
  stop_ = false;
  try {
    worker_ = std::thread([this, images = std::move(images), fonts = std::move(fonts)] {
      // The decoders may use COM; this thread's own apartment.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (const SWImageRef& ref : images) {
        if (stop_) break;
        // Decoded here, the cache keeps it for the skins that draw it.
        GetSkinImage(ref.first, ref.second);
      }
      // Made here, the shared fonts are ready for the first text drawn.
      for (const SWTextFormat& f : fonts) {
        if (stop_) break;
        UtilFunc::SharedUiFont(f.family, f.size, f.fontStyle);
      }
      // Only a successful CoInitializeEx is balanced by CoUninitialize.
      if (SUCCEEDED(com)) CoUninitialize();
    });
  } catch (const std::system_error& e) {
    // The images are then decoded as they are drawn.
    TLOG_INFO << "图片预加载线程创建失败:" << e.what();
  }
}

void CSWImagePreloader::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}
