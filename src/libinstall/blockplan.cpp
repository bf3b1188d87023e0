#include "libinstall/blockplan.h"

#include <algorithm>
#include <cwctype>
#include <unordered_set>

namespace UtilFunc {

namespace {

// Each run costs a decoder and its buffers set up afresh (page faults on new
// memory), so runs start large: each takes its share of what is left, split
// among twice the decoders. They shrink down to a 16th of a decoder's share,
// so that a slow last run leaves the others idle only briefly.
const uint64_t kShareSplit = 2;
const uint64_t kSmallestRunPerDecoder = 16;

}  // namespace

unsigned DecoderCount(unsigned processors, unsigned requested, size_t blocks) {
  const unsigned wanted = std::min(kMaxDecoders, requested ? requested : std::max(1u, processors));
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(wanted, blocks)));
}

uint64_t CoderMemory(const std::wstring& method) {
  uint64_t total = 0;
  const std::wstring coder = L"LZMA:";
  for (size_t at = method.find(coder); at != std::wstring::npos; at = method.find(coder, at + 1)) {
    // Only LZMA itself, not LZMA2 (which this reader refuses anyway).
    if (at > 0 && method[at - 1] != L' ') continue;
    size_t pos = at + coder.size();
    uint64_t value = 0;
    size_t digits = 0;
    for (; pos < method.size() && iswdigit(method[pos]) && digits < 10; ++pos, ++digits)
      value = value * 10 + (method[pos] - L'0');
    if (!digits) continue;
    // A bare number is a power of two; otherwise b, k or m follows.
    const wchar_t unit = pos < method.size() ? method[pos] : L' ';
    if (unit == L'm')
      value <<= 20;
    else if (unit == L'k')
      value <<= 10;
    else if (unit != L'b')
      value = value < 64 ? 1ull << value : 0;
    total += value;
  }
  return total;
}

size_t CountBlocks(const std::vector<ItemBlock>& items) {
  std::unordered_set<uint32_t> blocks;
  for (const ItemBlock& item : items)
    if (item.block != kNoBlock) blocks.insert(item.block);
  return blocks.size();
}

std::vector<BlockBatch> PlanBatches(const std::vector<ItemBlock>& items, unsigned decoders) {
  uint64_t total = 0;
  for (const ItemBlock& item : items) total += item.size;
  const uint64_t blocks = CountBlocks(items);
  const uint64_t split = std::max(1u, decoders) * kShareSplit;
  const uint64_t smallestRuns = std::max(1u, decoders) * kSmallestRunPerDecoder;
  const uint64_t leastBytes = std::max<uint64_t>(1, total / smallestRuns);
  const uint64_t leastBlocks = std::max<uint64_t>(1, (blocks + smallestRuns - 1) / smallestRuns);
  // A run ends at its share of the bytes or of the blocks, whichever first.
  uint64_t doneBytes = 0, doneBlocks = 0;
  uint64_t targetBytes = 0, targetBlocks = 0;
  auto openRun = [&] {
    targetBytes = std::max(leastBytes, (total - doneBytes) / split);
    targetBlocks = std::max(leastBlocks, (blocks - doneBlocks) / split);
  };
  openRun();

  std::vector<BlockBatch> batches;
  BlockBatch loose;  // items without data: nothing to decode
  BlockBatch run;
  uint64_t runBytes = 0;
  uint64_t runBlocks = 0;
  uint64_t blockBytes = 0;
  uint32_t block = kNoBlock;
  uint64_t blockCoder = 0;
  uint64_t blockPacked = 0;
  auto closeBlock = [&] {
    run.cost = std::max(run.cost, blockCoder + blockBytes);
    run.work += blockPacked + blockBytes / 8;
    runBytes += blockBytes;
    blockBytes = 0;
    ++runBlocks;
  };
  auto closeRun = [&] {
    if (!run.items.empty()) batches.push_back(std::move(run));
    run = BlockBatch();
    doneBytes += runBytes;
    doneBlocks += runBlocks;
    runBytes = 0;
    runBlocks = 0;
    openRun();
  };
  for (uint32_t i = 0; i < items.size(); ++i) {
    const ItemBlock& item = items[i];
    if (item.block == kNoBlock) {
      loose.items.push_back(i);
      continue;
    }
    if (item.block != block) {
      if (block != kNoBlock) closeBlock();
      if (runBytes >= targetBytes || runBlocks >= targetBlocks) closeRun();
      block = item.block;
      blockPacked = 0;
    }
    run.items.push_back(i);
    blockBytes += item.size;
    blockCoder = item.coderMemory;
    blockPacked = std::max(blockPacked, item.packed);
  }
  if (block != kNoBlock) closeBlock();
  closeRun();
  if (!loose.items.empty()) batches.insert(batches.begin(), std::move(loose));
  return batches;
}

std::vector<size_t> StartOrder(const std::vector<BlockBatch>& runs) {
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The dataless run (no cost, no work) comes first in the plan and stays there.
  const auto first = !runs.empty() && runs[0].work == 0 ? order.begin() + 1 : order.begin();
  std::stable_sort(first, order.end(), [&](size_t a, size_t b) { return runs[a].work > runs[b].work; });
  return order;
}

bool CDecoderGate::Enter(size_t ticket, size_t run, uint64_t cost) {
  std::unique_lock<std::mutex> lock(lock_);
  // A refused run takes its turn too, so that the tickets after it move on.
  changed_.wait(lock, [&] {
    return stopped_ || (ticket == nextTicket_ &&
                        (run > stopAfter_ || running_ == 0 || (cost <= budget_ && used_ <= budget_ - cost)));
  });
  if (stopped_) return false;
  ++nextTicket_;
  if (run > stopAfter_) {
    changed_.notify_all();
    return false;
  }
  ++running_;
  used_ += cost;
  peakRuns_ = std::max(peakRuns_, running_);
  if (running_ > 1) peakShared_ = std::max(peakShared_, used_);
  changed_.notify_all();  // the next ticket may fit beside this one
  return true;
}

void CDecoderGate::Leave(uint64_t cost) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    --running_;
    used_ -= cost;
  }
  changed_.notify_all();
}

void CDecoderGate::Stop() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool CDecoderGate::Stopped() const {
  std::lock_guard<std::mutex> lock(lock_);
  return stopped_;
}

void CDecoderGate::StopAfter(size_t run) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stopAfter_ = std::min(stopAfter_, run);
  }
  changed_.notify_all();
}

unsigned CDecoderGate::PeakRuns() const {
  std::lock_guard<std::mutex> lock(lock_);
  return peakRuns_;
}

uint64_t CDecoderGate::PeakSharedCost() const {
  std::lock_guard<std::mutex> lock(lock_);
  return peakShared_;
}

}  // namespace UtilFunc
