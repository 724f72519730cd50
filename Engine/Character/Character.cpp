/*
 * Ties a pawn's capsule, movement and player input together. Movement input is collected in the
 * movement component and spent in Tick, while yaw and pitch input goes to the control component
 * found through the current controller. Possession by a player controller sets up the input
 * bindings, and losing the controller clears them.
 */
#include "Character/Character.h"

#include "Character/PlayerControlComponent.h"
#include "Core/Class.h"
#include "World/Controller.h"

namespace {
const FClassRegistrar<ACharacter, APawn> CharacterClass("Character", "/Script/Engine");
}  // namespace

// The capsule has to exist before it can become the root and the component that the movement
// moves.
ACharacter::ACharacter() {
  bCanEverTick = true;
  CapsuleComponent = CreateComponent<UCapsuleComponent>("CollisionCylinder");
  CapsuleComponent->InitCapsuleSize(34.0f, 88.0f);
  SetRootComponent(CapsuleComponent);
  CharacterMovement = CreateComponent<UCharacterMovementComponent>("CharMoveComp");
  CharacterMovement->SetUpdatedComponent(CapsuleComponent);
}

void ACharacter::AddMovementInput(const FVector& WorldDirection, float ScaleValue) {
  // Calls within a frame add up; the movement component limits the sum to length 1 when it ticks.
  if (ScaleValue != 0.0f) CharacterMovement->AddInputVector(WorldDirection * double(ScaleValue));
}

// May be null, so callers here check it; look input without a control component is dropped.
UPlayerControlComponent* ACharacter::GetPlayerControl() const { return UPlayerControlComponent::Find(GetController()); }

void ACharacter::AddControllerYawInput(float Value) {
  if (UPlayerControlComponent* Control = GetPlayerControl()) Control->AddYawInput(Value);
}

void ACharacter::AddControllerPitchInput(float Value) {
  if (UPlayerControlComponent* Control = GetPlayerControl()) Control->AddPitchInput(Value);
}

FRotator ACharacter::GetControlRotation() const {
  const UPlayerControlComponent* Control = GetPlayerControl();
  return Control ? Control->GetControlRotation() : GetActorRotation();
}

// With the default flags a control rotation of pitch 20 and yaw 90 turns the pawn to yaw 90 and
// leaves its pitch and roll alone.
void ACharacter::FaceRotation(const FRotator& ControlRotation) {
  if (!bUseControllerRotationPitch && !bUseControllerRotationYaw && !bUseControllerRotationRoll) return;
  FRotator Rotation = GetActorRotation();
  if (bUseControllerRotationPitch) Rotation.Pitch = ControlRotation.Pitch;
  if (bUseControllerRotationYaw) Rotation.Yaw = ControlRotation.Yaw;
  if (bUseControllerRotationRoll) Rotation.Roll = ControlRotation.Roll;
  if (!(Rotation == GetActorRotation())) SetActorRotation(Rotation);
}

void ACharacter::PossessedBy(AController* NewController) {
  APawn::PossessedBy(NewController);
  auto* Player = dynamic_cast<APlayerController*>(NewController);
  // Other controllers, and null, get no input component and none of the player hooks.
  if (!Player) return;
  UPlayerControlComponent::Get(Player);
  if (!InputComponent) InputComponent = CreateComponent<UEnhancedInputComponent>("PawnInputComponent");
  // The component is reused from one possession to the next, so old bindings must go before
  // SetupPlayerInputComponent adds them again; otherwise an action could fire twice.
  InputComponent->ClearActionBindings();
  SetupPlayerInputComponent(InputComponent);
  PawnClientRestart();
}

void ACharacter::UnPossessed() {
  APawn::UnPossessed();
  // The component itself stays for the next player controller.
  if (InputComponent) InputComponent->ClearActionBindings();
}

void ACharacter::Tick(float DeltaSeconds) {
  APawn::Tick(DeltaSeconds);
  CharacterMovement->TickComponent(DeltaSeconds);
}
