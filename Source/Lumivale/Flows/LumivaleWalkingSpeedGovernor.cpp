// The walking-speed governor: every frame while a model is viewed, the frame time counts as
// walking or still; after the first minute of walking the quality may step down once, and every
// minute of counted time the journal gets a speed line. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include <cmath>

#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleRest.h"
#include "Viewing/LumivaleSettings.h"

void ALumivaleGameMode::StartWalkingSpeedGovernor() {
  auto State = std::make_shared<FLumivaleWalkingSpeed>();
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  FTSTicker& Ticker = FTSTicker::GetCoreTicker();
  if (Ticker.HasTicker(WalkingSpeedTicker)) Ticker.RemoveTicker(WalkingSpeedTicker);
  WalkingSpeedTicker = Ticker.AddTicker([Weak, State](float DeltaSeconds) {
    if (auto* Mode = Weak.Get()) Mode->TickWalkingSpeed(DeltaSeconds, *State);
    return true;
  });
}

bool ALumivaleGameMode::TickWalkingSpeed(float DeltaSeconds, FLumivaleWalkingSpeed& State) {
  const ALumivalePerson* Person = GetPerson(this);
  if (!IsOverlayShown() || !Person || DeltaSeconds > FLumivaleWalkingSpeed::LongestCountedFrameSeconds || !FLumivaleRest::IsAtFullRate())
    return true;
  const FVector Velocity = Person->GetVelocity();
  const bool bWalking = std::hypot(Velocity.X, Velocity.Y) >= FLumivaleWalkingSpeed::WalkingFromCmPerSecond;
  (bWalking ? State.WalkingFrameTimes : State.StillFrameTimes).push_back(DeltaSeconds);
  State.SecondsSinceLine += DeltaSeconds;

  if (bWalking && !State.bDecided) {
    State.WalkingSeconds += DeltaSeconds;
    ++State.WalkingFrames;
    if (State.WalkingSeconds >= FLumivaleWalkingSpeed::DecideAfterWalkingSeconds) {
      State.bDecided = true;
      const float PicturesPerSecond = static_cast<float>(State.WalkingFrames / State.WalkingSeconds);
      if (FLumivaleSettings::StepQualityDown(PicturesPerSecond) && Layers) Layers->ShowNotice(LocalText("qualitySteppedDown"), false);
    }
  }
  if (State.SecondsSinceLine >= FLumivaleWalkingSpeed::LineEverySeconds) {
    JournalWrite(SpeedLine(State.WalkingFrameTimes, State.StillFrameTimes));
    State.WalkingFrameTimes.clear();
    State.StillFrameTimes.clear();
    State.SecondsSinceLine = 0;
  }
  return true;
}
