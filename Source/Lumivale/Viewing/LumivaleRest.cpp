/*
 * Chooses the engine's frame-rate cap at every tick from the window's state, the busy bits and the
 * time since the last input or activity. Other code reports work through SetBusy; the next Tick
 * reads those bits, announces a changed window state, then settles idling and the cap. Activation
 * and busy work move the activity time forward, which delays the quiet rate in front. The busy
 * bits and the full-rate answer are global to the program, while the timers belong to the object.
 */
#include "Viewing/LumivaleRest.h"

#include <algorithm>
#include <cmath>

#include "Config/Config.h"
#include "Loop/EngineLoop.h"
#include "Scene/LumivaleBounceLight.h"
#include "Window/GameWindow.h"

uint8_t GLumivaleBusyFlags = 0;

namespace {
bool bAtFullRate = true;
// Behind other windows the program rests this long after the last input.
constexpr double BehindRestSeconds = 3.0;
const char* const Section = "Lumivale";
}  // namespace

TMulticastDelegate<ELumivaleWindowState>& FLumivaleRest::OnWindowStateChanged() {
  static TMulticastDelegate<ELumivaleWindowState> Event;
  return Event;
}

FLumivaleRest::FLumivaleRest() {
  auto& Config = FConfigCache::Get();
  // A rate that is not a positive number (as a float) counts as absent: zero, negative or
  // not-a-number would remove the cap or stop the loop.
  const auto ReadRate = [&](const char* Key, float& Rate) {
    // The test is made on the float, so a value that is finite as a double but too large for a
    // float, such as 1e300, is refused.
    if (auto V = Config.GetDouble(EConfigFile::Game, Section, Key); V && std::isfinite(static_cast<float>(*V)) && static_cast<float>(*V) > 0)
      Rate = static_cast<float>(*V);
  };
  ReadRate("MaxPicturesPerSecond", MaxPicturesPerSecond);
  ReadRate("RestingPicturesPerSecond", RestingPicturesPerSecond);
  ReadRate("QuietPicturesPerSecond", QuietPicturesPerSecond);
  if (auto V = Config.GetDouble(EConfigFile::Game, Section, "RestAfterSeconds")) RestAfterSeconds = *V;
  FGameWindow::SetScreenSaverEnabled(true);
  if (FEngineLoop* Loop = FEngineLoop::Get()) {
    LastActivitySeconds = Loop->GetCurrentTime();
    ActivationBinding = Loop->OnApplicationActivated.Add([this](bool bActivated) { OnApplicationActivated(bActivated); });
  }
}

FLumivaleRest::~FLumivaleRest() {
  // The bound function holds a pointer to this object, so it must be removed before the object
  // goes.
  if (FEngineLoop* Loop = FEngineLoop::Get(); Loop && ActivationBinding.IsValid()) Loop->OnApplicationActivated.Remove(ActivationBinding);
}

// Bits are not counted: two starts of the same kind are ended by a single stop. Other owners' bits
// stay as they are.
void FLumivaleRest::SetBusy(int Bits, bool bOn) {
  if (bOn) {
    GLumivaleBusyFlags = static_cast<uint8_t>(GLumivaleBusyFlags | Bits);
  } else {
    GLumivaleBusyFlags = static_cast<uint8_t>(GLumivaleBusyFlags & ~Bits);
  }
}

bool FLumivaleRest::IsAtFullRate() { return bAtFullRate; }

void FLumivaleRest::OnApplicationActivated(bool bActivated) {
  if (FEngineLoop* Loop = FEngineLoop::Get(); Loop && bActivated) LastActivitySeconds = Loop->GetCurrentTime();
}

void FLumivaleRest::Tick(float /*DeltaSeconds*/) {
  FEngineLoop* Loop = FEngineLoop::Get();
  if (!Loop) return;
  const double Now = Loop->GetCurrentTime();
  // A distance-field build counts as activity: the light changes while it runs.
  const bool bBusy = GLumivaleBusyFlags != 0 || IsBounceLightPending();
  bBusyNow = bBusy;
  if (bBusy) LastActivitySeconds = Now;

  ELumivaleWindowState State = ELumivaleWindowState::Behind;
  if (Loop->HasFocus()) {
    State = ELumivaleWindowState::InFront;
  } else if (Loop->IsMinimized()) {
    State = ELumivaleWindowState::Minimised;
  }
  if (State != WindowState) {
    WindowState = State;
    OnWindowStateChanged().Broadcast(State);
  }

  const bool bIdle = State == ELumivaleWindowState::Minimised && !bBusy;
  if (bIdle != bIdleWhenNotForeground) {
    bIdleWhenNotForeground = bIdle;
    Loop->SetIdleWhenNotForeground(bIdle);
  }

  const double LastInput = Loop->GetLastUserInteractionTime();
  // Updated in front only. With input at 100 s, work ending at 130 s and a rest time of 120 s, the
  // quiet rate starts at 250 s.
  if (State == ELumivaleWindowState::InFront) bResting = Now - std::max(LastInput, LastActivitySeconds) >= RestAfterSeconds;
  bool bRestingNow = bResting;
  // Behind other windows only real input counts, so when work ends there more than 3 seconds after
  // it, the cap drops at once.
  if (State == ELumivaleWindowState::Behind) bRestingNow = Now - LastInput >= BehindRestSeconds;

  float Cap = MaxPicturesPerSecond;
  // Minimised keeps the full cap, because idling is what stops the drawing there.
  if (!bBusy && State != ELumivaleWindowState::Minimised && bRestingNow)
    Cap = State == ELumivaleWindowState::InFront ? QuietPicturesPerSecond : RestingPicturesPerSecond;
  bAtFullRate = State == ELumivaleWindowState::InFront && (bBusy || !bRestingNow);
  if (Loop->GetMaxFPS() != Cap) Loop->SetMaxFPS(Cap);
}
