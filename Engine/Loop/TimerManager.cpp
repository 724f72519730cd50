/*
 * Holds timers in a map keyed by handle id and fires them against Now, a clock that only Tick
 * moves. SetTimer stores an absolute due time; Tick searches the whole map again after each
 * callback, so whatever the callback changed is seen at once.
 */
#include "Loop/TimerManager.h"

#include <limits>
#include <vector>

void FTimerManager::SetTimer(FTimerHandle& Handle, const UObject* Owner, std::function<void()> Callback, double Rate,
                             bool bLoop, double FirstDelay) {
  ClearTimer(Handle);
  if (Rate <= 0 || !Callback) return;
  FTimer Timer;
  Timer.Owner = TWeakObjectPtr<UObject>(const_cast<UObject*>(Owner));
  Timer.bBound = Owner != nullptr;
  Timer.Callback = std::move(Callback);
  Timer.Rate = Rate;
  Timer.bLoop = bLoop;
  Timer.Expires = Now + (FirstDelay >= 0 ? FirstDelay : Rate);
  Handle.Id = ++LastId;
  Timers.emplace(Handle.Id, std::move(Timer));
}

void FTimerManager::ClearTimer(FTimerHandle& Handle) {
  if (Handle.IsValid()) Timers.erase(Handle.Id);
  Handle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const UObject* Owner) {
  if (!Owner) return;
  std::erase_if(Timers, [&](const auto& Entry) { return Entry.second.bBound && Entry.second.Owner.Get() == Owner; });
}

bool FTimerManager::IsTimerActive(FTimerHandle Handle) const {
  const auto It = Timers.find(Handle.Id);
  return It != Timers.end() && (!It->second.bBound || It->second.Owner.IsValid());
}

double FTimerManager::GetTimerRemaining(FTimerHandle Handle) const {
  if (!IsTimerActive(Handle)) return -1;
  return Timers.at(Handle.Id).Expires - Now;
}

void FTimerManager::Tick(double DeltaSeconds) {
  if (DeltaSeconds > 0) Now += DeltaSeconds;
  // Take the earliest due timer each time: callbacks may add, move or remove any timer.
  for (;;) {
    auto Due = Timers.end();
    for (auto It = Timers.begin(); It != Timers.end(); ++It)
      if (It->second.Expires <= Now && (Due == Timers.end() || It->second.Expires < Due->second.Expires)) Due = It;
    if (Due == Timers.end()) return;
    FTimer& Timer = Due->second;
    if (Timer.bBound && !Timer.Owner.IsValid()) {
      Timers.erase(Due);
      continue;
    }
    std::function<void()> Callback;
    if (Timer.bLoop) {
      // Steps on from the due time, not from Now, so no period is lost: with Rate 1 and Expires 1,
      // a step of 3.5 fires for 1, 2 and 3 and leaves Expires at 4.
      Timer.Expires += Timer.Rate;
      Callback = Timer.Callback;
    } else {
      // Moved out first because erasing destroys the timer; the call comes last, so the callback
      // can set a new timer through the same handle.
      Callback = std::move(Timer.Callback);
      Timers.erase(Due);
    }
    Callback();
  }
}
