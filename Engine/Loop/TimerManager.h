#pragma once
// Timers of a world, advanced by the engine loop with each frame's delta (so tests step them
// deterministically). A timer bound to an object stops for good once that object is gone.
// Game thread only.
#include <cstdint>
#include <functional>
#include <map>

#include "Core/Object.h"

struct FTimerHandle {
  uint64_t Id = 0;
  bool IsValid() const { return Id != 0; }
  void Invalidate() { Id = 0; }
  bool operator==(const FTimerHandle&) const = default;
};

class FTimerManager {
 public:
  // (Re)starts the timer kept in Handle: Callback runs after FirstDelay seconds (Rate when
  // FirstDelay is negative), then every Rate seconds when looping. A timer already in Handle is
  // cleared first; a Rate of 0 or less only clears. Owner may be null (an unbound timer).
  void SetTimer(FTimerHandle& Handle, const UObject* Owner, std::function<void()> Callback, double Rate, bool bLoop,
                double FirstDelay = -1.0);
  void ClearTimer(FTimerHandle& Handle);
  void ClearAllTimersForObject(const UObject* Owner);
  bool IsTimerActive(FTimerHandle Handle) const;
  // Seconds until the timer next fires; -1 when it is not active.
  double GetTimerRemaining(FTimerHandle Handle) const;
  std::size_t NumTimers() const { return Timers.size(); }

  // Advances time and runs the timers that came due, in due order. A looping timer that missed
  // several periods runs once per period. Callbacks may set and clear timers, their own too.
  void Tick(double DeltaSeconds);
  double GetTime() const { return Now; }

 private:
  struct FTimer {
    TWeakObjectPtr<UObject> Owner;
    bool bBound = false;
    std::function<void()> Callback;
    double Rate = 0;
    bool bLoop = false;
    double Expires = 0;
  };
  std::map<uint64_t, FTimer> Timers;
  uint64_t LastId = 0;
  double Now = 0;
};
