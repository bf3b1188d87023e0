#include "skinui/imagecache.h"

#include <objidl.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <mutex>

#include "common/log.h"
#include "skinui/resdoc.h"

namespace {

// The image keeps reading its stream (frames are decoded on selection), so
// the stream stays with it.
struct CachedImage {
  Microsoft::WRL::ComPtr<IStream> stream;
  std::unique_ptr<Gdiplus::Image> image;
};

std::map<uint32_t, CachedImage>& Cache() {
  static auto* cache = new std::map<uint32_t, CachedImage>();  // lives until exit
  return *cache;
}

std::mutex& CacheLock() {
  static auto* lock = new std::mutex();  // lives until exit
  return *lock;
}

}  // namespace

bool HasSkinImageResource(const std::wstring& type, uint32_t id) {
  return FindResourceW(nullptr, MAKEINTRESOURCEW(id & 0xFFFF), type.c_str()) != nullptr;
}

Gdiplus::Image* GetSkinImage(const std::wstring& type, uint32_t id) {
  // Held through the decode: a second caller of the same id gets the first one's image.
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& cache = Cache();
  auto it = cache.find(id);
  if (it != cache.end()) return it->second.image.get();
  std::string bytes;
  if (!LoadResourceData(id, type, &bytes)) return nullptr;
  Microsoft::WRL::ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  if (!stream) {
    TLOG_ERROR << "创建图片内存流失败,id:" << id;
    return nullptr;
  }
  std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromStream(stream.Get()));
  if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) {
    TLOG_ERROR << "图片解码失败,id:" << id << ",status:" << (image ? image->GetLastStatus() : -1);
    return nullptr;
  }
  CachedImage& entry = cache[id];
  entry.stream = std::move(stream);
  entry.image = std::move(image);
  return entry.image.get();
}

namespace {

// Per image: the frame chosen and the frame the image is at.
struct FrameState {
  uint32_t chosen = 0;
  uint32_t selected = 0;
};

std::map<const Gdiplus::Image*, FrameState>& Frames() {
  static auto* frames = new std::map<const Gdiplus::Image*, FrameState>();  // lives until exit
  return *frames;
}

}  // namespace

void SelectSkinImageFrame(Gdiplus::Image* image, uint32_t frame) {
  if (image) Frames()[image].chosen = frame;
}

uint32_t SkinImageFrame(const Gdiplus::Image* image) {
  auto it = Frames().find(image);
  return it == Frames().end() ? 0 : it->second.chosen;
}

void PrepareSkinImageFrame(Gdiplus::Image* image) {
  auto it = Frames().find(image);
  if (it == Frames().end() || it->second.chosen == it->second.selected) return;
  GUID time = Gdiplus::FrameDimensionTime;
  if (image->SelectActiveFrame(&time, it->second.chosen) == Gdiplus::Ok) it->second.selected = it->second.chosen;
}
