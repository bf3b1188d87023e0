#include "skinui/imagecache.h"

#include <initguid.h>
#include <objidl.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "common/exceptionguard.h"
#include "common/log.h"
#include "skinui/resdoc.h"

namespace {

// The image keeps reading its stream (frames are decoded on selection), so
// the stream stays with it; a still image decoded by the codec itself is a
// bitmap over pixels kept here.
struct CachedImage {
  Microsoft::WRL::ComPtr<IStream> stream;
  std::vector<uint32_t> pixels;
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

namespace {

std::atomic<void (*)(uint32_t)> g_decodeHook{nullptr};

}  // namespace

void SetSkinImageDecodeHook(void (*hook)(uint32_t id)) { g_decodeHook = hook; }

bool HasSkinImageResource(const std::wstring& type, uint32_t id) {
  return FindResourceW(nullptr, MAKEINTRESOURCEW(id & 0xFFFF), type.c_str()) != nullptr;
}

namespace {

// Ids being decoded now, and the signal that one of them is done.
std::set<uint32_t>& Decoding() {
  static auto* ids = new std::set<uint32_t>();  // lives until exit
  return *ids;
}

std::condition_variable& DecodeDone() {
  static auto* done = new std::condition_variable();  // lives until exit
  return *done;
}

using Microsoft::WRL::ComPtr;

// A still PNG straight from its codec into premultiplied pixels, the form
// every draw of it reads: one pass, without GDI+'s own copy, its metadata and
// a conversion afterwards. False when it is no such image or the thread has
// no COM (GDI+ then decodes it).
bool DecodeStillPng(const std::string& bytes, CachedImage* out) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(CoCreateInstance(CLSID_WICPngDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&decoder))))
    return false;
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  UINT frames = 0, w = 0, h = 0;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  if (!stream || FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrameCount(&frames)) || frames != 1 || FAILED(decoder->GetFrame(0, &frame)) ||
      FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > 16384 || h > 16384 ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(pixels.data()))))
    return false;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h), static_cast<INT>(w * 4),
                                                  PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return false;
  // Moving the vector keeps its buffer where the bitmap points.
  out->pixels = std::move(pixels);
  out->image = std::move(bitmap);
  return true;
}

// Decodes the resource; null when it is missing or does not decode.
CachedImage Decode(const std::wstring& type, uint32_t id) {
  CachedImage entry;
  std::string bytes;
  if (!LoadResourceData(id, type, &bytes)) return entry;
  if (type == L"PNG" && DecodeStillPng(bytes, &entry)) return entry;
  Microsoft::WRL::ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  if (!stream) {
    TLOG_ERROR << "创建图片内存流失败,id:" << id;
    return entry;
  }
  std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromStream(stream.Get()));
  if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) {
    TLOG_ERROR << "图片解码失败,id:" << id << ",status:" << (image ? image->GetLastStatus() : -1);
    return entry;
  }
  // A still bitmap is kept premultiplied, the form every draw of it reads:
  // the conversion is made once, on the decoding thread.
  if (image->GetType() == Gdiplus::ImageTypeBitmap && image->GetPixelFormat() != PixelFormat32bppPARGB &&
      image->GetFrameDimensionsCount() <= 1) {
    GUID dim = {};
    if (image->GetFrameDimensionsList(&dim, 1) != Gdiplus::Ok || image->GetFrameCount(&dim) <= 1) {
      std::unique_ptr<Gdiplus::Bitmap> pargb(static_cast<Gdiplus::Bitmap*>(image.get())
                                                 ->Clone(0, 0, static_cast<INT>(image->GetWidth()),
                                                         static_cast<INT>(image->GetHeight()), PixelFormat32bppPARGB));
      if (pargb && pargb->GetLastStatus() == Gdiplus::Ok) image = std::move(pargb);
    }
  }
  entry.stream = std::move(stream);
  entry.image = std::move(image);
  return entry;
}

}  // namespace

Gdiplus::Image* GetSkinImage(const std::wstring& type, uint32_t id) {
  std::unique_lock<std::mutex> lock(CacheLock());
  auto& cache = Cache();
  // A second caller of an id being decoded waits for the first one's image;
  // callers of other ids go on meanwhile.
  DecodeDone().wait(lock, [id] { return Decoding().count(id) == 0; });
  auto it = cache.find(id);
  if (it != cache.end()) return it->second.image.get();
  Decoding().insert(id);
  lock.unlock();
  CachedImage decoded;
  // However the decoding ends, the id is no longer being decoded: a caller
  // waiting for it must not wait for ever. A failed decoding caches nothing.
  try {
    if (g_decodeHook) g_decodeHook(id);
    decoded = Decode(type, id);
  } catch (...) {
    UtilFunc::CaughtExceptionResult("解码图片");
    decoded = CachedImage();
  }
  lock.lock();
  Decoding().erase(id);
  DecodeDone().notify_all();
  if (!decoded.image) return nullptr;
  CachedImage& entry = cache[id];
  entry = std::move(decoded);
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
