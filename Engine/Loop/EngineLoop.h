#pragma once
// The engine loop. Each frame: pump input (the window's events, or events injected headless) and
// hand each one to the input listeners in order until one takes it; tick (world timers, the core
// ticker, tickable objects, actors); run the game thread's queued tasks; draw through the draw
// hook; pace the frame to the frame-rate limit. Tests step it one frame at a time with a given
// delta (Tick), which is deterministic: nothing reads the wall clock there. Game thread only,
// except RequestExit, which any thread (or a signal, through FQuitSignals) may call.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Core/Delegate.h"
#include "Loop/InputEvent.h"

// What the loop ticks of a world (the world implements it; the loop knows nothing more of it).
class ILoopWorld {
 public:
  virtual ~ILoopWorld() = default;
  virtual void TickTimers(double DeltaSeconds) = 0;
  virtual void TickActors(float DeltaSeconds) = 0;
};

// Where events come from when there is a window.
class IEventSource {
 public:
  virtual ~IEventSource() = default;
  virtual void PollEvents(std::vector<FInputEvent>& Out) = 0;
  // Whether an event waits to be polled; the loop's pacing wait ends early when one does.
  virtual bool HasPendingEvents() { return false; }
};

class FEngineLoop {
 public:
  using FInputListener = std::function<bool(const FInputEvent&)>;  // true: the event is taken
  using FDrawHook = std::function<void(float DeltaSeconds)>;

  FEngineLoop();
  ~FEngineLoop();
  FEngineLoop(const FEngineLoop&) = delete;
  FEngineLoop& operator=(const FEngineLoop&) = delete;

  // The loop that is running the application, or null (tests without one).
  static FEngineLoop* Get();

  void SetWorld(ILoopWorld* World) { CurrentWorld = World; }
  void SetEventSource(IEventSource* Source) { EventSource = Source; }
  void SetDrawHook(FDrawHook Hook) { DrawHook = std::move(Hook); }

  // Lower orders hear an event first: the widget toolkit registers at 0, game input at 100.
  FDelegateHandle AddInputListener(int Order, FInputListener Listener);
  void RemoveInputListener(FDelegateHandle Handle);
  // Headless input (and tests): handed out at the next pump.
  void InjectEvent(FInputEvent Event);

  // One frame with the given delta, without pacing.
  void Tick(float DeltaSeconds);
  // Frames until an exit is requested (window closed, SIGINT/SIGTERM, RequestExit), paced.
  void Run();
  void RequestExit() { bExitRequested.store(true); }
  bool IsExitRequested() const;

  // Frame-rate limit in pictures a second; 0 means no limit.
  float GetMaxFPS() const { return MaxFPS; }
  void SetMaxFPS(float PicturesPerSecond) { MaxFPS = PicturesPerSecond < 0 ? 0 : PicturesPerSecond; }
  // While set and the window is minimised, the loop draws nothing and takes little time.
  void SetIdleWhenNotForeground(bool bIdle) { bIdleWhenNotForeground = bIdle; }
  bool GetIdleWhenNotForeground() const { return bIdleWhenNotForeground; }

  // The application's clock: the sum of the frames' deltas.
  double GetCurrentTime() const { return CurrentTime; }
  // When the user last touched the application (input), on that clock.
  double GetLastUserInteractionTime() const { return LastInteractionTime; }
  bool HasFocus() const { return bHasFocus; }
  bool IsMinimized() const { return bMinimized; }
  uint64_t GetFrameCounter() const { return FrameCounter; }
  // The application came to the front (true) or went behind (false).
  TMulticastDelegate<bool> OnApplicationActivated;

 private:
  struct FListener {
    FDelegateHandle Handle;
    int Order;
    FInputListener Function;
  };
  void PumpInput();
  // Waits up to Seconds, ending at once when an exit is asked for or input waits.
  void WaitForNextFrame(double Seconds);
  void Dispatch(const FInputEvent& Event);

  ILoopWorld* CurrentWorld = nullptr;
  IEventSource* EventSource = nullptr;
  FDrawHook DrawHook;
  std::vector<FListener> Listeners;
  uint64_t LastListenerId = 0;
  std::vector<FInputEvent> Injected;
  std::atomic<bool> bExitRequested{false};
  float MaxFPS = 60;
  bool bIdleWhenNotForeground = false;
  double CurrentTime = 0;
  double LastInteractionTime = 0;
  bool bHasFocus = true;  // headless counts as in front
  bool bMinimized = false;
  uint64_t FrameCounter = 0;
  FEngineLoop* Previous = nullptr;
};
