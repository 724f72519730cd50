#include "Slate/SlateRowBands.h"

#include <algorithm>
#include <atomic>

#include "Loop/ThreadPool.h"

namespace {
// Eight bands bring a window-wide pass to under a fifth of its time on a machine with cores to
// spare; more would wake threads for little.
std::atomic<int32_t> MostBands{8};
// About a tenth of a millisecond of copying: below it a band does not pay for waking a thread
// (a wake costs the caller some microseconds, and waiting for the last band more).
constexpr int64_t WorkPerBand = 256 * 1024;
}  // namespace

void FSlateRowBands::SetMostBands(int32_t Most) { MostBands = std::max(1, Most); }

int32_t FSlateRowBands::GetMostBands() { return MostBands; }

void FSlateRowBands::Run(int32_t Top, int32_t Bottom, int64_t WorkPerRow, const std::function<void(int32_t, int32_t)>& Body) {
  const int32_t Rows = Bottom - Top;
  if (Rows <= 0) return;
  const int64_t Work = static_cast<int64_t>(Rows) * std::max<int64_t>(1, WorkPerRow);
  const int32_t Bands = static_cast<int32_t>(std::clamp<int64_t>(Work / WorkPerBand, 1, std::min<int64_t>(MostBands, Rows)));
  if (Bands == 1) return Body(Top, Bottom);
  FThreadPool::Get().ParallelFor(Bands, [&](int Band) {
    Body(Top + static_cast<int32_t>(static_cast<int64_t>(Rows) * Band / Bands), Top + static_cast<int32_t>(static_cast<int64_t>(Rows) * (Band + 1) / Bands));
  });
}
