/*
 * Keeps the process-wide sleeper as an atomic pointer, starting with one that calls the system
 * Sleep.
 */
#include "common/sleeper.h"

#include <atomic>

namespace UtilFunc {
namespace {

class CRealSleeper : public ISleeper {
 public:
  void Sleep(DWORD ms) override { ::Sleep(ms); }
};

CRealSleeper g_realSleeper;
std::atomic<ISleeper*> g_sleeper{&g_realSleeper};

}  // namespace

ISleeper* SetSleeper(ISleeper* sleeper) {
  ISleeper* previous = g_sleeper.exchange(sleeper ? sleeper : &g_realSleeper);
  // The real sleeper is reported as null, so passing the result back to SetSleeper restores it.
  return previous == &g_realSleeper ? nullptr : previous;
}

void SleepFor(DWORD ms) { g_sleeper.load()->Sleep(ms); }

}  // namespace UtilFunc
