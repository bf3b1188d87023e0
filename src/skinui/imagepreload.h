#pragma once
// Decodes skin images on a worker thread after a window's first image, so
// that a page shown later finds its images ready instead of decoding them
// while the user waits.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An image resource: its type and id.
typedef std::pair<std::wstring, uint32_t> SWImageRef;

// The still images of the registered skins not drawn yet, each id once.
// Animations are left out: their frames are decoded as they are shown.
std::vector<SWImageRef> PendingSkinImages();

class CSWImagePreloader {
 public:
  CSWImagePreloader() = default;
  ~CSWImagePreloader() { Stop(); }
  CSWImagePreloader(const CSWImagePreloader&) = delete;
  CSWImagePreloader& operator=(const CSWImagePreloader&) = delete;

  // Starts decoding the images into the image cache, in order; nothing when
  // the list is empty or a worker runs already.
  void Start(std::vector<SWImageRef> images);
  // Asks the worker to stop after the image it is on and waits for it.
  void Stop();

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
};
