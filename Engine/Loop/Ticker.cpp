/*
 * Keeps a list of functions and calls each one from Tick once its delay has built up, passing the
 * seconds gathered since its last call. Entries are found by handle, not by position, because a
 * function may change the list while Tick walks it.
 */
#include "Loop/Ticker.h"

#include <algorithm>

FTSTicker& FTSTicker::GetCoreTicker() {
  static FTSTicker Ticker;
  return Ticker;
}

FTSTickerHandle FTSTicker::AddTicker(FTickFunction Function, float DelaySeconds) {
  if (!Function) return {};
  FTSTickerHandle Handle{++LastId};
  Entries.push_back({Handle, std::move(Function), std::max(DelaySeconds, 0.0f), 0.0f, true});
  return Handle;
}

void FTSTicker::RemoveTicker(FTSTickerHandle Handle) {
  std::erase_if(Entries, [&](const FEntry& E) { return E.Handle == Handle; });
}

bool FTSTicker::HasTicker(FTSTickerHandle Handle) const {
  return Handle.IsValid() &&
         std::any_of(Entries.begin(), Entries.end(), [&](const FEntry& E) { return E.Handle == Handle; });
}

void FTSTicker::Tick(float DeltaSeconds) {
  for (auto& E : Entries) E.bNew = false;
  // Walk by handle: a function may add or remove tickers, itself included.
  std::vector<FTSTickerHandle> Order;
  Order.reserve(Entries.size());
  for (const auto& E : Entries) Order.push_back(E.Handle);
  for (const FTSTickerHandle Handle : Order) {
    auto It = std::find_if(Entries.begin(), Entries.end(), [&](const FEntry& E) { return E.Handle == Handle; });
    if (It == Entries.end() || It->bNew) continue;
    It->Elapsed += DeltaSeconds;
    if (It->Elapsed < It->Delay) continue;
    const float Since = It->Elapsed;
    // The overshoot is dropped, not carried over: with a delay of 1 and steps of 0.4 the function
    // runs at 1.2, receives 1.2 and counts from 0 again.
    It->Elapsed = 0;
    FTickFunction Function = It->Function;  // a copy: the entry may go while it runs
    if (!Function(Since)) RemoveTicker(Handle);
  }
}
