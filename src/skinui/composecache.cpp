/*
 * Keeps prepared cells in a most-recently-used list plus a key map that points into it, all under
 * one mutex. Find moves a hit to the front. Insert puts the new entry at the front and drops
 * entries from the back until the pixel bytes fit the budget. Entries are shared pointers, so a
 * dropped entry lives on for any caller still holding it.
 */
#include "skinui/composecache.h"

#include <list>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Counts 4 bytes per pixel of the bounds, so 100x50 is 20000 bytes. Insert adds and Drop subtracts
// this same figure, so bytes returns to zero once every entry is gone.
size_t BytesOf(const SWComposed& e) {
  return static_cast<size_t>(e.bounds.Width) * static_cast<size_t>(e.bounds.Height) * 4u;
}

}  // namespace

struct CSWComposeCache::Impl {
  typedef std::pair<SWComposeKey, std::shared_ptr<const SWComposed>> Item;
  mutable std::mutex lock;
  std::list<Item> order;  // most recently used first
  std::map<SWComposeKey, std::list<Item>::iterator> index;
  size_t bytes = 0;
  bool enabled = true;

  void Drop(std::list<Item>::iterator it) {
    bytes -= BytesOf(*it->second);
    index.erase(it->first);
    order.erase(it);
  }
};

CSWComposeCache::CSWComposeCache() : impl_(new Impl) {}
CSWComposeCache::~CSWComposeCache() = default;

CSWComposeCache& CSWComposeCache::Instance() {
  // Never destroyed: its bitmaps must not outlive GDI+ at process exit.
  static auto* cache = new CSWComposeCache();
  return *cache;
}

std::shared_ptr<const SWComposed> CSWComposeCache::Find(const SWComposeKey& key) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  auto it = impl_->index.find(key);
  if (it == impl_->index.end()) return nullptr;
  // splice relinks the node without copying it, so the iterators stored in index stay valid.
  impl_->order.splice(impl_->order.begin(), impl_->order, it->second);
  return it->second->second;
}

void CSWComposeCache::Insert(const SWComposeKey& key, std::shared_ptr<const SWComposed> entry) {
  // An entry larger than the whole budget is never stored. One within the budget always survives
  // the eviction below, which stops at a single entry.
  if (!entry || BytesOf(*entry) > kBudgetBytes) return;
  std::lock_guard<std::mutex> guard(impl_->lock);
  auto it = impl_->index.find(key);
  // Replacing a key drops the old entry first, so its bytes are not counted twice.
  if (it != impl_->index.end()) impl_->Drop(it->second);
  impl_->bytes += BytesOf(*entry);
  impl_->order.emplace_front(key, std::move(entry));
  impl_->index[key] = impl_->order.begin();
  while (impl_->bytes > kBudgetBytes && impl_->order.size() > 1) impl_->Drop(std::prev(impl_->order.end()));
}

void CSWComposeCache::Clear() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->order.clear();
  impl_->index.clear();
  impl_->bytes = 0;
}

void CSWComposeCache::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->enabled = enabled;
}

bool CSWComposeCache::Enabled() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->enabled;
}

size_t CSWComposeCache::Bytes() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->bytes;
}

size_t CSWComposeCache::Count() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->order.size();
}
