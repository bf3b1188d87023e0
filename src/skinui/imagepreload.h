#pragma once
// Decodes skin images on a worker thread: those of the first page while the
// window is being made, the others after its first image, so that a page
// shown later finds its images ready instead of decoding them while the user
// waits.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "skinui/swsurface.h"

class CSWControl;

// An image resource: its type and id.
typedef std::pair<std::wstring, uint32_t> SWImageRef;

// The still images of the registered skins not drawn yet, each id once.
// Animations are left out: their frames are decoded as they are shown.
std::vector<SWImageRef> PendingSkinImages();

// What drawing `root` as it is shown now needs: its skins' images in
// drawing order, each id once, and its styles' normal fonts.
struct SWShownResources {
  std::vector<SWImageRef> images;
  std::vector<SWTextFormat> fonts;
};
SWShownResources ShownResources(const CSWControl& root);

class CSWImagePreloader {
 public:
  CSWImagePreloader() = default;
  ~CSWImagePreloader() { Stop(); }
  CSWImagePreloader(const CSWImagePreloader&) = delete;
  CSWImagePreloader& operator=(const CSWImagePreloader&) = delete;

  // Starts decoding the images into the image cache, in order, then making
  // the fonts; nothing when both are empty or a worker runs already.
  void Start(std::vector<SWImageRef> images, std::vector<SWTextFormat> fonts = {});
  // Asks the worker to stop after the item it is on, without waiting.
  void Ask() { stop_ = true; }
  // Asks the worker to stop after the item it is on and waits for it.
  void Stop();

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
};
