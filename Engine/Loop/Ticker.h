#pragma once
// The core ticker: functions called by the engine loop every frame (or every Delay seconds) with
// the time since their last call; a function that answers false is removed. Game thread only.
#include <cstdint>
#include <functional>
#include <vector>

struct FTSTickerHandle {
  uint64_t Id = 0;
  bool IsValid() const { return Id != 0; }
  void Reset() { Id = 0; }
  bool operator==(const FTSTickerHandle&) const = default;
};

class FTSTicker {
 public:
  using FTickFunction = std::function<bool(float DeltaSeconds)>;

  static FTSTicker& GetCoreTicker();

  // Added during a tick, a function first runs on the next one.
  FTSTickerHandle AddTicker(FTickFunction Function, float DelaySeconds = 0.0f);
  void RemoveTicker(FTSTickerHandle Handle);
  // The function is still registered (it has not answered false nor been removed).
  bool HasTicker(FTSTickerHandle Handle) const;
  void Tick(float DeltaSeconds);
  std::size_t NumTickers() const { return Entries.size(); }

 private:
  struct FEntry {
    FTSTickerHandle Handle;
    FTickFunction Function;
    float Delay = 0;
    float Elapsed = 0;
    bool bNew = true;
  };
  std::vector<FEntry> Entries;
  uint64_t LastId = 0;
};
