#pragma once
// The viewer's pawn: walks on the model's floors with its eye at the walk settings' height, or
// flies; is placed by the flows (standing at a point, in front of the model, an overview from a
// corner), carried along timed transitions to shots and once around a point, shows each shot's
// lens, and is driven by keyboard, mouse and gamepad through its own mapping context. Lengths
// are world centimetres (walk settings millimetres), angles degrees, times seconds. Game thread
// only: input handlers, timers and the tick all run there.
#include <functional>
#include <optional>
#include <vector>

#include "Character/Character.h"
#include "Core/Delegate.h"
#include "Input/InputMappingContext.h"
#include "Input/Key.h"
#include "Loop/TimerManager.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Viewing/LumivalePersonLens.h"
#include "Viewing/LumivaleWalkSettings.h"

enum class ELumivaleMoveMode : uint8_t { Walk = 0, Fly = 1 };

// One extra key of the person and what it runs.
struct FLumivaleKeyBinding {
  FKey Key;
  std::function<void()> Handler;
  bool bBound = false;  // mapped and bound to the input component
};

// The plan box a walking person stays inside.
struct FLumivalePersonBounds {
  FVector2D Min, Max;
  uint8_t bEnabled = 0;
};

class ALumivalePerson : public ACharacter {
 public:
  ALumivalePerson();

  // A transition ended (true: it reached its end).
  TMulticastDelegate<bool> TransitionEnded;
  TMulticastDelegate<> BackPressed;
  TMulticastDelegate<> HoldMousePressed;
  // ToggleMode switched the mode (its new value).
  TMulticastDelegate<uint8_t> ModeChanged;

  void BeginPlay() override;
  // A person that leaves play mid-transition lets go of the busy flag (no event is sent).
  void EndPlay(EEndPlayReason Reason) override;
  void Tick(float DeltaSeconds) override;
  void SetupPlayerInputComponent(UEnhancedInputComponent* PlayerInputComponent) override;
  void PawnClientRestart() override;

  void ApplyWalkSettings(const FLumivaleWalkSettings& Settings);
  void SetScene(const FVector& Centre, float Radius, float InFallbackFloor);
  void SetBounds(const FLumivalePersonBounds& Bounds);
  const FLumivalePersonBounds& GetBounds() const { return Bounds; }
  float GetCapsuleRadius() const;
  void StandAt(const FVector& Point, const FRotator& Rotation);
  void StandInFront(float Yaw);
  void ShowOverview(float FieldOfViewDegrees, float Aspect);
  void ToggleMode();
  void SetMode(ELumivaleMoveMode NewMode);
  ELumivaleMoveMode GetMode() const { return Mode; }

  // Transitions and lens.
  void FlyTo(const FVector& Eye, const FRotator& Rotation, float Seconds, const std::optional<FCameraSettings>& Settings,
             const FLumivaleLookTarget& Look = {});
  void OrbitAround(const FVector& Centre, float Seconds);
  void CancelTransition();
  void SetSceneLens(const FCameraSettings& Settings, bool bImmediately);
  void HoldLens(const FCameraSettings& Settings, const FLumivaleLookTarget& Look);
  float GetViewFov(float Aspect) const { return Lens.GetViewFov(Aspect); }
  // The lens state, read by the soft background: the settings blended to with their look
  // target, the scene's settings and the blend fraction (1 when no blend runs).
  const FLumivalePersonLens& GetLens() const { return Lens; }
  bool IsTransitionRunning() const { return bTransitionRunning; }

  // An extra key: mapped to an action of its own that runs Handler when the key goes down.
  void AddKeyAction(const FKey& Key, std::function<void()> Handler);

  // The floor height the person falls to when a floor trace meets nothing; the game mode also
  // writes it directly.
  float FallbackFloor = 0.0f;

  // Reads for the flows and the tests.
  const FLumivaleWalkSettings& GetWalkSettings() const { return WalkSettings; }
  float GetPace() const { return Pace; }
  float GetFlySpeed() const { return FlySpeed; }
  float GetBaseFlySpeed() const { return BaseFlySpeed; }
  float GetFallSpeed() const { return FallSpeed; }
  const FTransform& GetRespawnTransform() const { return RespawnTransform; }
  FVector GetEyeLocation() const { return GetPawnViewLocation(); }
  UInputMappingContext* GetMapping() const { return Mapping.get(); }
  const std::vector<TObjectPtr<UInputAction>>& GetKeyActions() const { return KeyActions; }

  // The input handlers, in the order they are bound.
  void OnMove(const FInputActionValue& Value);
  void OnLook(const FInputActionValue& Value);
  void OnRise(const FInputActionValue& Value);
  void OnMode();
  void OnBack();
  void OnPace(const FInputActionValue& Value);
  void OnTurn(const FInputActionValue& Value);
  void OnHoldMouse();

  // The eight named actions (made on first use of the input).
  TObjectPtr<UInputMappingContext> Mapping;
  TObjectPtr<UInputAction> MoveAction, LookAction, RiseAction, ModeAction, BackAction, PaceAction, TurnAction, HoldMouseAction;

 private:
  void ApplySpeeds();
  // What every mode change does first: the mode, the movement's flying state, the capsule's
  // collision, the speeds set to zero and the fly-speed probe's timer.
  void SetModeBasics(ELumivaleMoveMode NewMode);
  double FindFloor(const FVector& Point) const;
  void ProbeFlySpeed();
  void PlaceAt(const FVector& Point, double Floor, const FRotator& Rotation);
  void StoreRespawn();
  void FollowFloor(float DeltaSeconds);
  void KeepInBounds();
  void RespawnWhenFallenOut();
  bool IsSolidWalking() const { return Mode == ELumivaleMoveMode::Walk && WalkSettings.bSolidWalls; }
  double ScaledHalfHeight() const;
  double EyeHeightCm() const { return WalkSettings.EyeHeightMm * 0.1; }
  void SetControlRotationIfAny(const FRotator& Rotation);
  void MoveEyeTo(const FVector& Eye);

  void StepTransition(float DeltaSeconds);
  void EndTransition(bool bCompleted);
  // Ends a running transition as not completed and returns to the scene's lens.
  void Interrupt();

  void CreateInput();
  void BindKeyActions();

  FLumivaleWalkSettings WalkSettings;
  ELumivaleMoveMode Mode = ELumivaleMoveMode::Walk;
  float Pace = 1.0f;
  FVector SceneCentre;
  float SceneRadius = 0.0f;
  FLumivalePersonBounds Bounds;
  FTransform RespawnTransform;
  float BaseFlySpeed = 0.0f;
  float FlySpeed = 0.0f;
  FTimerHandle ProbeTimer;
  float FallSpeed = 0.0f;

  std::vector<TObjectPtr<UInputAction>> KeyActions;
  std::vector<FLumivaleKeyBinding> KeyBindings;

  // Transition state.
  bool bTransitionRunning = false;
  FVector StartEye, EndEye;
  FQuat StartRotation, EndRotation;
  float Duration = 0.0f;
  float Elapsed = 0.0f;
  bool bOrbit = false;
  FVector OrbitCentre;
  FLumivaleLookTarget OrbitLook;
  bool bCarriesLens = false;

  FLumivalePersonLens Lens;
};
