/*
 * Drives the application frame by frame: Run measures the delta, Tick does one frame's work, and
 * WaitForNextFrame uses up what is left of the frame's time. Tick advances the loop's own clock
 * before it pumps input, so Dispatch stamps user input with the current frame's time. Dispatch
 * first updates the loop's exit, focus and minimised state and then offers the event to the sorted
 * listeners. Run and the drawing step read that state later in the same frame.
 */
#include "Loop/EngineLoop.h"

#include <algorithm>

#include "Loop/GameThreadTasks.h"
#include "Loop/PlatformTime.h"
#include "Loop/QuitSignals.h"
#include "Loop/Ticker.h"
#include "Loop/TickableObject.h"

namespace {
FEngineLoop* CurrentLoop = nullptr;
// A minimised, idle application looks at its events this often.
constexpr double IdleFrameSeconds = 0.1;
// Longest delta handed to the tick after a stall (a debugger, a suspended laptop).
constexpr double MaxDeltaSeconds = 0.5;
}  // namespace

bool FInputEvent::IsUserInteraction() const {
  switch (Kind) {
    case EInputEventKind::KeyDown:
    case EInputEventKind::KeyUp:
    case EInputEventKind::TextInput:
    case EInputEventKind::MouseMove:
    case EInputEventKind::MouseButtonDown:
    case EInputEventKind::MouseButtonUp:
    case EInputEventKind::MouseWheel:
    case EInputEventKind::GamepadButtonDown:
    case EInputEventKind::GamepadButtonUp:
    case EInputEventKind::GamepadAxis: return true;
    default: return false;
  }
}

// Loops nest: each one remembers the loop it displaced and its destructor puts that one back, so
// destroy them in reverse order of creation. Construct the loop on the thread that will tick it,
// since that thread becomes the game thread.
FEngineLoop::FEngineLoop() : Previous(CurrentLoop) {
  CurrentLoop = this;
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
}

FEngineLoop::~FEngineLoop() {
  if (CurrentLoop == this) CurrentLoop = Previous;
}

FEngineLoop* FEngineLoop::Get() { return CurrentLoop; }

FDelegateHandle FEngineLoop::AddInputListener(int Order, FInputListener Listener) {
  FDelegateHandle Handle{++LastListenerId};
  // Finds the first listener with a greater order, so equal orders keep their order of
  // registration: adding 0 to {0, 100} inserts at index 1.
  auto Position = std::upper_bound(Listeners.begin(), Listeners.end(), Order,
                                   [](int O, const FListener& L) { return O < L.Order; });
  Listeners.insert(Position, {Handle, Order, std::move(Listener)});
  return Handle;
}

void FEngineLoop::RemoveInputListener(FDelegateHandle Handle) {
  std::erase_if(Listeners, [&](const FListener& L) { return L.Handle == Handle; });
}

void FEngineLoop::InjectEvent(FInputEvent Event) { Injected.push_back(std::move(Event)); }

bool FEngineLoop::IsExitRequested() const { return bExitRequested.load() || FQuitSignals::IsQuitRequested(); }

void FEngineLoop::Dispatch(const FInputEvent& Event) {
  if (Event.IsUserInteraction()) LastInteractionTime = CurrentTime;
  switch (Event.Kind) {
    case EInputEventKind::QuitRequested: RequestExit(); break;
    case EInputEventKind::FocusGained:
      // Broadcasts only on a change. Focus starts as true, so a first FocusGained is silent.
      if (!bHasFocus) {
        bHasFocus = true;
        OnApplicationActivated.Broadcast(true);
      }
      break;
    case EInputEventKind::FocusLost:
      if (bHasFocus) {
        bHasFocus = false;
        OnApplicationActivated.Broadcast(false);
      }
      break;
    case EInputEventKind::Minimized: bMinimized = true; break;
    case EInputEventKind::Restored: bMinimized = false; break;
    default: break;
  }
  // A listener removed while an event is being handed out can still receive that event; the
  // removal counts from the next one.
  const auto Snapshot = Listeners;  // a listener may add or remove listeners
  for (const auto& L : Snapshot)
    if (L.Function && L.Function(Event)) break;
}

void FEngineLoop::PumpInput() {
  // Events are collected in a local list first, so one injected by a listener waits for the next
  // pump instead of growing the list being walked.
  std::vector<FInputEvent> Events;
  if (EventSource) EventSource->PollEvents(Events);
  Events.insert(Events.end(), std::make_move_iterator(Injected.begin()), std::make_move_iterator(Injected.end()));
  Injected.clear();
  for (const auto& Event : Events) Dispatch(Event);
}

void FEngineLoop::Tick(float DeltaSeconds) {
  if (DeltaSeconds < 0) DeltaSeconds = 0;
  ++FrameCounter;
  CurrentTime += DeltaSeconds;
  PumpInput();
  if (CurrentWorld) CurrentWorld->TickTimers(DeltaSeconds);
  FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
  FTickableObject::TickAll(DeltaSeconds);
  if (CurrentWorld) CurrentWorld->TickActors(DeltaSeconds);
  // Runs before drawing, so what the tasks change shows in this frame's picture.
  FGameThreadTasks::ProcessUntilIdle();
  const bool bSkipDraw = bIdleWhenNotForeground && bMinimized;
  if (DrawHook && !bSkipDraw) DrawHook(DeltaSeconds);
}

void FEngineLoop::Run() {
  double LastFrame = FPlatformTime::Seconds();
  while (!IsExitRequested()) {
    const double FrameStart = FPlatformTime::Seconds();
    // After a stall of 3 seconds the tick gets 0.5, and the application's clock falls behind real
    // time by the rest.
    const double Delta = std::clamp(FrameStart - LastFrame, 0.0, MaxDeltaSeconds);
    LastFrame = FrameStart;
    Tick(static_cast<float>(Delta));
    double FrameSeconds = MaxFPS > 0 ? 1.0 / MaxFPS : 0.0;
    // The longer frame wins: at 60 pictures a second 0.0167 becomes 0.1, while a limit of 5 keeps
    // its 0.2.
    if (bIdleWhenNotForeground && bMinimized) FrameSeconds = std::max(FrameSeconds, IdleFrameSeconds);
    // Counted from the frame's start, so the time the tick took is part of the frame.
    const double Remaining = FrameStart + FrameSeconds - FPlatformTime::Seconds();
    if (Remaining > 0) WaitForNextFrame(Remaining);
  }
}

void FEngineLoop::WaitForNextFrame(double Seconds) {
  // In short slices: a frame-rate limit can ask for a long wait, and neither a quit signal nor
  // input may wait for it to end.
  constexpr double SliceSeconds = 0.005;
  const double End = FPlatformTime::Seconds() + Seconds;
  while (!IsExitRequested() && Injected.empty() && !(EventSource && EventSource->HasPendingEvents())) {
    const double Remaining = End - FPlatformTime::Seconds();
    if (Remaining <= 0) return;
    FPlatformTime::Sleep(std::min(Remaining, SliceSeconds));
  }
}
