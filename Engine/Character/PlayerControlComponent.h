#pragma once
// What the local player's controller holds beyond its pawn: the control rotation and the look
// inputs that turn it, the player's enhanced input (also the local player's input subsystem:
// mapping contexts, applied key mappings), the camera manager and the local player's aspect
// rule. It lives as a component of the player controller, made on first use, and ticks once a
// frame before the actors: the frame's input reaches the possessed pawn's input component, then
// the look inputs turn the control rotation and the pawn follows its yaw. While an engine loop
// runs, the loop's input events (after the widget toolkit's) come here. Game thread only.
#include "Character/PlayerCameraManager.h"
#include "Core/Delegate.h"
#include "Input/EnhancedPlayerInput.h"
#include "Loop/TickableObject.h"
#include "World/ActorComponent.h"

class AController;
class APlayerController;
class FEngineLoop;

class UPlayerControlComponent : public UActorComponent, public FTickableObject {
 public:
  // The engine's look scales: a unit of look input turns this many degrees.
  static constexpr float InputYawScale = 2.5f;
  static constexpr float InputPitchScale = -2.5f;
  // Where game input listens among the loop's input listeners.
  static constexpr int InputListenerOrder = 100;

  UPlayerControlComponent();
  ~UPlayerControlComponent() override;

  // The control of a player controller, made on first use; null for null.
  static UPlayerControlComponent* Get(APlayerController* Controller);
  // The control of a controller when it is a player controller that has one.
  static UPlayerControlComponent* Find(const AController* Controller);

  FRotator GetControlRotation() const { return ControlRotation; }
  void SetControlRotation(const FRotator& Rotation);
  // Look input, applied at the end of the next input step (pitch limited by the camera).
  void AddYawInput(float Value);
  void AddPitchInput(float Value);
  bool IsLookInputIgnored() const { return bIgnoreLookInput; }
  void SetIgnoreLookInput(bool bIgnore) { bIgnoreLookInput = bIgnore; }

  // The pawn's eye and the control rotation (the controller's own place without a pawn).
  void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
  FMinimalViewInfo GetCameraView() const;

  UEnhancedPlayerInput* GetPlayerInput() const { return PlayerInput.get(); }
  // The frame time of the running (or last) input step, for handlers that turn by time.
  float GetInputDeltaSeconds() const { return InputDeltaSeconds; }
  FPlayerCameraManager PlayerCameraManager;
  EAspectRatioAxisConstraint AspectRatioAxisConstraint = EAspectRatioAxisConstraint::AspectRatio_MaintainXFOV;

  // One input step: the pawn's bound handlers hear the frame's input, then the control
  // rotation turns. The engine loop calls it before ticking actors.
  void Tick(float DeltaSeconds) override;

 private:
  void UpdateRotation();
  TObjectPtr<UEnhancedPlayerInput> PlayerInput;
  FRotator ControlRotation;
  FRotator RotationInput;
  bool bIgnoreLookInput = false;
  float InputDeltaSeconds = 0.0f;
  FEngineLoop* ListeningLoop = nullptr;
  FDelegateHandle ListenerHandle;
};
