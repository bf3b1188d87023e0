#pragma once
// How the independent blocks of a package are shared out among decoders:
// the decoder count, the runs of blocks each decoder takes at a time, and
// the gate that keeps the blocks being decoded at once within a memory
// budget.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace UtilFunc {

const uint32_t kNoBlock = 0xFFFFFFFFu;

// What the archive says of one item: its block (kNoBlock for an item without
// data) and its unpacked size.
struct ItemBlock {
  uint32_t block = kNoBlock;
  uint64_t size = 0;
  uint64_t coderMemory = 0;  // what its block's decoders allocate (CoderMemory)
  uint64_t packed = 0;       // its block's packed bytes, on one item of the block
};

// What the decoders of a block allocate, from the archive's method text
// ("BCJ2 LZMA:27 LZMA:20 LZMA:20", "LZMA:768k"): the dictionaries its coder
// properties name, which a decoder takes whole whatever the block's size.
uint64_t CoderMemory(const std::wstring& method);

// Items that one decoder extracts in one go: whole blocks, ascending.
struct BlockBatch {
  std::vector<uint32_t> items;
  // What a decoder holds for the run at most: a block's dictionaries and
  // the block's bytes in progress, for its largest block.
  uint64_t cost = 0;
  // How long it decodes, roughly: LZMA's time follows its input, and its
  // output costs a little beside.
  uint64_t work = 0;
};

// The decoders to run: the processors, at most one per block and never more
// than kMaxDecoders; `requested` (nonzero) overrides the processors.
const unsigned kMaxDecoders = sizeof(void*) < 8 ? 8 : 64;  // 2 GiB of address space

unsigned DecoderCount(unsigned processors, unsigned requested, size_t blocks);

// Number of distinct blocks among the items.
size_t CountBlocks(const std::vector<ItemBlock>& items);

// Cuts the items (in archive order, a block's items next to each other) into
// runs of whole blocks, small enough to keep `decoders` evenly busy and large
// enough that a run's set-up stays a small part of it. Items without data go
// into the first run.
std::vector<BlockBatch> PlanBatches(const std::vector<ItemBlock>& items, unsigned decoders);

// The order in which decoders take the runs: the dataless run first, then
// the longest to decode first (ties in archive order), so that the decoders
// end together on short runs instead of one finishing a large file alone.
std::vector<size_t> StartOrder(const std::vector<BlockBatch>& runs);

// Lets runs start in plan order, each once the budget has room for its cost
// beside the runs under way; a run that exceeds the budget waits until it is
// alone. Stop() releases every waiter.
class CDecoderGate {
 public:
  explicit CDecoderGate(uint64_t budget) : budget_(budget) {}
  // Waits for the turn of `ticket` (the place in the start order) and for
  // room for `cost`; false, at that turn, for a run whose archive position
  // `run` lies after a StopAfter, and at once after Stop().
  bool Enter(size_t ticket, size_t run, uint64_t cost);
  void Leave(uint64_t cost);
  void Stop();
  bool Stopped() const;
  // Runs after archive position `run` no longer start; those up to it still do.
  void StopAfter(size_t run);
  // Most runs under way at once, and the most budget they held while more
  // than one was under way.
  unsigned PeakRuns() const;
  uint64_t PeakSharedCost() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  const uint64_t budget_;
  size_t nextTicket_ = 0;
  unsigned running_ = 0;
  uint64_t used_ = 0;
  bool stopped_ = false;
  size_t stopAfter_ = SIZE_MAX;
  unsigned peakRuns_ = 0;
  uint64_t peakShared_ = 0;
};

}  // namespace UtilFunc
