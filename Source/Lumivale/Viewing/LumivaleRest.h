#pragma once
// Frame-rate resting: the frame-rate cap drops when nobody looks or acts and returns at once when
// work or input comes. Full rate while the user works or the program is busy; a quiet rate in
// front but untouched for RestAfterSeconds; a resting rate behind other windows; no drawing while
// minimised. Busy periods are bits of GLumivaleBusyFlags set by their owners. The game instance
// makes the one FLumivaleRest; it ticks once a frame. Game thread only.
#include <cstdint>

#include "Core/Delegate.h"
#include "Loop/TickableObject.h"

enum ELumivaleBusy : uint8_t {
  Loading = 1,     // a model is being opened
  Recording = 2,   // a video is being recorded
  Transition = 4,  // the person's animated move runs
};

extern uint8_t GLumivaleBusyFlags;

enum class ELumivaleWindowState : uint8_t { InFront = 0, Behind = 1, Minimised = 2 };

class FLumivaleRest : public FTickableObject {
 public:
  FLumivaleRest();
  ~FLumivaleRest() override;

  void Tick(float DeltaSeconds) override;

  static void SetBusy(int Bits, bool bOn);
  static bool IsAtFullRate();
  static TMulticastDelegate<ELumivaleWindowState>& OnWindowStateChanged();
  void OnApplicationActivated(bool bActivated);

  float MaxPicturesPerSecond = 60;
  float RestingPicturesPerSecond = 2;
  float QuietPicturesPerSecond = 10;
  double RestAfterSeconds = 120;

  // Read-only views for the settings and tests.
  ELumivaleWindowState GetWindowState() const { return WindowState; }
  bool IsIdleWhenNotForeground() const { return bIdleWhenNotForeground; }

 private:
  bool bResting = false;
  ELumivaleWindowState WindowState = ELumivaleWindowState::InFront;
  bool bIdleWhenNotForeground = false;
  double LastActivitySeconds = 0;
  bool bBusyNow = false;
  FDelegateHandle ActivationBinding;
};
