#include "Slate/SlateRowBands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Loop/ThreadPool.h"

namespace {
// Eight bands bring a window-wide pass to under a fifth of its time on a machine with cores to
// spare; more would wake threads for little.
std::atomic<int32_t> MostBands{8};
// About a tenth of a millisecond of copying: below it a band does not pay for waking a thread
// (a wake costs the caller some microseconds, and waiting for the last band more).
constexpr int64_t WorkPerBand = 256 * 1024;

// A helper that lost its core while it held a band holds the frame until it gets one back (the
// pool runs below normal priority, so a machine busier than its cores can starve it). After a
// pass that waited a quarter of a frame for its helpers, passes stay on the calling thread for
// half a second.
using FClock = std::chrono::steady_clock;
constexpr auto LongestWait = std::chrono::milliseconds(4);
constexpr auto AloneAfterLongWait = std::chrono::milliseconds(500);
std::atomic<FClock::rep> AloneUntil{0};

// Set while a thread works a band: what the band asks to split again it does itself.
thread_local bool bInBand = false;
}  // namespace

void FSlateRowBands::SetMostBands(int32_t Most) {
  MostBands = std::max(1, Most);
  AloneUntil = 0;
}

int32_t FSlateRowBands::GetMostBands() { return MostBands; }

int32_t FSlateRowBands::BandsFor(int32_t Rows, int64_t WorkPerRow) {
  if (Rows <= 0 || bInBand || FClock::now().time_since_epoch().count() < AloneUntil.load(std::memory_order_relaxed)) return 1;
  const int64_t Work = static_cast<int64_t>(Rows) * std::max<int64_t>(1, WorkPerRow);
  return static_cast<int32_t>(std::clamp<int64_t>(Work / WorkPerBand, 1, std::min<int64_t>(MostBands, Rows)));
}

int32_t FSlateRowBands::RowOf(int32_t Top, int32_t Bottom, int32_t Bands, int32_t Band) {
  return Top + static_cast<int32_t>(static_cast<int64_t>(Bottom - Top) * Band / std::max(1, Bands));
}

void FSlateRowBands::RunEach(int32_t Bands, const std::function<void(int32_t)>& Body, int32_t Threads) {
  auto Work = [&Body](int32_t Band) {
    const bool bWasInBand = bInBand;
    bInBand = true;
    Body(Band);
    bInBand = bWasInBand;
  };
  if (Bands <= 1 || Threads == 1 || bInBand) {
    for (int32_t Band = 0; Band < Bands; ++Band) Work(Band);
    return;
  }
  const std::thread::id Caller = std::this_thread::get_id();
  FClock::time_point CallerDone = FClock::now();
  // Every helper asked for may hold a band when it loses its core: no more are asked for than
  // the threads the work was split for.
  std::atomic<int32_t> Next{0};
  FThreadPool::Get().ParallelFor(Threads > 0 ? std::min(Threads, Bands) : Bands, [&](int) {
    for (int32_t Band = Next.fetch_add(1); Band < Bands; Band = Next.fetch_add(1)) Work(Band);
    if (std::this_thread::get_id() == Caller) CallerDone = FClock::now();
  });
  if (const FClock::time_point Now = FClock::now(); Now - CallerDone > LongestWait)
    AloneUntil.store((Now + AloneAfterLongWait).time_since_epoch().count(), std::memory_order_relaxed);
}

void FSlateRowBands::Run(int32_t Top, int32_t Bottom, int64_t WorkPerRow, const std::function<void(int32_t, int32_t)>& Body) {
  if (Bottom <= Top) return;
  const int32_t Bands = BandsFor(Bottom - Top, WorkPerRow);
  if (Bands == 1) return Body(Top, Bottom);
  RunEach(Bands, [&](int32_t Band) { Body(RowOf(Top, Bottom, Bands, Band), RowOf(Top, Bottom, Bands, Band + 1)); });
}
