#include "skinui/imagepreload.h"

#include <objbase.h>

#include <set>
#include <system_error>

#include "common/log.h"
#include "skinui/imagecache.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"

std::vector<SWImageRef> PendingSkinImages() {
  std::vector<SWImageRef> out;
  std::set<uint32_t> seen;
  for (const CSWSkin* skin : RegisteredSkins()) {
    SWImageRef ref;
    if (skin->ImageResolved() || !skin->ImageSource(&ref.first, &ref.second) || ref.first == L"GIF") continue;
    if (seen.insert(ref.second & 0xFFFF).second) out.push_back(ref);
  }
  return out;
}

void CSWImagePreloader::Start(std::vector<SWImageRef> images) {
  if (images.empty() || worker_.joinable()) return;
  stop_ = false;
  try {
    worker_ = std::thread([this, images = std::move(images)] {
      // The decoders may use COM; this thread's own apartment.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (const SWImageRef& ref : images) {
        if (stop_) break;
        // Decoded here, the cache keeps it for the skins that draw it.
        GetSkinImage(ref.first, ref.second);
      }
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
