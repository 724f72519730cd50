#pragma once
// Triggers decide, frame by frame, whether a mapping's value fires its action. A mapping
// without triggers fires on every frame its value is not zero.
#include "Core/Object.h"
#include "Input/InputAction.h"

enum class ETriggerState : uint8_t { None, Ongoing, Triggered };

// What the bound handlers hear. Started: the first frame of an actuation; Triggered: every frame
// the action fires; Completed: the frame it stops after firing; Canceled: it stopped without
// firing; Ongoing: actuated but not firing yet.
enum class ETriggerEvent : uint8_t { None, Triggered, Started, Ongoing, Canceled, Completed };

class UInputTrigger : public UObject {
 public:
  float ActuationThreshold = 0.5f;
  bool IsActuated(const FInputActionValue& Value) const {
    return Value.GetMagnitudeSq() >= double(ActuationThreshold) * ActuationThreshold;
  }
  // Called once a frame with the mapping's modified value.
  virtual ETriggerState UpdateState(const FInputActionValue& Value, float DeltaSeconds) = 0;
};

// Fires every frame while actuated.
class UInputTriggerDown : public UInputTrigger {
 public:
  ETriggerState UpdateState(const FInputActionValue& Value, float) override {
    return IsActuated(Value) ? ETriggerState::Triggered : ETriggerState::None;
  }
};

// Fires once when actuation begins.
class UInputTriggerPressed : public UInputTrigger {
 public:
  ETriggerState UpdateState(const FInputActionValue& Value, float) override {
    const bool bNow = IsActuated(Value);
    const bool bFire = bNow && !bWasActuated;
    bWasActuated = bNow;
    return bFire ? ETriggerState::Triggered : (bNow ? ETriggerState::Ongoing : ETriggerState::None);
  }

 private:
  bool bWasActuated = false;
};
