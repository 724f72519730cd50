#pragma once
// A pawn that walks and flies: an upright capsule as its root, the movement component that
// moves it, an eye above the capsule's centre, and the player's input when a player controller
// possesses it (SetupPlayerInputComponent, PawnClientRestart). Its yaw follows the control
// rotation when bUseControllerRotationYaw is set. Game thread only.
#include "Character/CharacterMovementComponent.h"
#include "Input/EnhancedInputComponent.h"
#include "Physics/CapsuleComponent.h"
#include "World/Pawn.h"

class UPlayerControlComponent;

class ACharacter : public APawn {
 public:
  ACharacter();

  UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }
  UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement; }
  // The input component made when a player controller took the pawn; null before.
  UEnhancedInputComponent* GetInputComponent() const { return InputComponent; }

  // The eye's height above the capsule's centre, cm.
  float BaseEyeHeight = 64.0f;
  bool bUseControllerRotationPitch = false;
  bool bUseControllerRotationYaw = true;
  bool bUseControllerRotationRoll = false;

  // Movement input along a world direction, for the movement component's next step.
  void AddMovementInput(const FVector& WorldDirection, float ScaleValue = 1.0f);
  void AddControllerYawInput(float Value);
  void AddControllerPitchInput(float Value);
  // The controller's control rotation, or the actor's rotation without a player controller.
  FRotator GetControlRotation() const;
  UPlayerControlComponent* GetPlayerControl() const;
  FVector GetVelocity() const { return CharacterMovement->Velocity; }
  FVector GetPawnViewLocation() const { return GetActorLocation() + FVector(0, 0, BaseEyeHeight); }

  // Turns the pawn to the control rotation's parts that it takes.
  void FaceRotation(const FRotator& ControlRotation);

  // Called with the new input component when a player controller takes the pawn.
  virtual void SetupPlayerInputComponent(UEnhancedInputComponent* PlayerInputComponent) { (void)PlayerInputComponent; }
  // Called after a player controller took the pawn and its input was set up: the place to
  // apply mapping contexts to the player's input.
  virtual void PawnClientRestart() {}

  void PossessedBy(AController* NewController) override;
  void UnPossessed() override;
  // Moves the pawn: the movement component's step for the frame.
  void Tick(float DeltaSeconds) override;

 private:
  UCapsuleComponent* CapsuleComponent = nullptr;
  UCharacterMovementComponent* CharacterMovement = nullptr;
  UEnhancedInputComponent* InputComponent = nullptr;
};
