/*
 * Turns a player's look input into a control rotation and a camera view. Events from the engine
 * loop go to the player input object, and Tick then runs the bindings of the possessed pawn.
 * Handlers that call the look functions add degrees to one pending rotation, which the same Tick
 * folds into the control rotation and clears. View queries combine that rotation with the pawn's
 * eye position.
 */
#include "Character/PlayerControlComponent.h"

#include "Character/Character.h"
#include "Loop/EngineLoop.h"
#include "World/Controller.h"

UPlayerControlComponent::UPlayerControlComponent() : PlayerInput(NewObject<UEnhancedPlayerInput>(nullptr)) {
  ListeningLoop = FEngineLoop::Get();
  if (!ListeningLoop) return;
  UEnhancedPlayerInput* Input = PlayerInput.get();
  // The callback holds a bare pointer to the input object, so the listener must go first; the
  // destructor's body removes it before the members are destroyed.
  ListenerHandle = ListeningLoop->AddInputListener(InputListenerOrder, [Input](const FInputEvent& Event) {
    return Input->InputEvent(Event);
  });
}

UPlayerControlComponent::~UPlayerControlComponent() {
  // Only the loop that is still running can be told; a loop that ended took its listeners along.
  if (ListeningLoop && FEngineLoop::Get() == ListeningLoop) ListeningLoop->RemoveInputListener(ListenerHandle);
}

UPlayerControlComponent* UPlayerControlComponent::Get(APlayerController* Controller) {
  if (!Controller) return nullptr;
  // Looking for an existing component first lets repeated calls share one control rotation and one
  // listener.
  if (auto* Existing = Controller->FindComponentByClass<UPlayerControlComponent>()) return Existing;
  return Controller->CreateComponent<UPlayerControlComponent>("PlayerControl");
}

UPlayerControlComponent* UPlayerControlComponent::Find(const AController* Controller) {
  auto* Player = dynamic_cast<const APlayerController*>(Controller);
  return Player ? Player->FindComponentByClass<UPlayerControlComponent>() : nullptr;
}

void UPlayerControlComponent::SetControlRotation(const FRotator& Rotation) {
  // A NaN is unequal to itself, so a rotation with a NaN in any part is dropped and the old one
  // stays.
  if (Rotation.Pitch == Rotation.Pitch && Rotation.Yaw == Rotation.Yaw && Rotation.Roll == Rotation.Roll)
    ControlRotation = Rotation;
}

void UPlayerControlComponent::AddYawInput(float Value) {
  if (!bIgnoreLookInput && std::isfinite(Value)) RotationInput.Yaw += double(Value) * InputYawScale;
}

void UPlayerControlComponent::AddPitchInput(float Value) {
  // The scale is negative: an input of 2 adds -5 degrees, so positive values lower the pitch.
  if (!bIgnoreLookInput && std::isfinite(Value)) RotationInput.Pitch += double(Value) * InputPitchScale;
}

void UPlayerControlComponent::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
  const auto* Controller = dynamic_cast<const AController*>(GetOwner());
  const auto* Pawn = Controller ? dynamic_cast<const ACharacter*>(Controller->GetPawn()) : nullptr;
  OutLocation = Pawn ? Pawn->GetPawnViewLocation() : (GetOwner() ? GetOwner()->GetActorLocation() : FVector::Zero());
  OutRotation = ControlRotation;
}

FMinimalViewInfo UPlayerControlComponent::GetCameraView() const {
  FMinimalViewInfo View;
  GetPlayerViewPoint(View.Location, View.Rotation);
  View.FOV = PlayerCameraManager.DefaultFOV;
  View.AspectRatio = PlayerCameraManager.DefaultAspectRatio;
  View.AxisConstraint = AspectRatioAxisConstraint;
  return View;
}

void UPlayerControlComponent::Tick(float DeltaSeconds) {
  auto* Controller = dynamic_cast<AController*>(GetOwner());
  if (!Controller || !IsRegistered()) return;
  InputDeltaSeconds = DeltaSeconds;
  PlayerCameraManager.UpdateFade(DeltaSeconds);
  std::vector<UEnhancedInputComponent*> Stack;
  if (APawn* Pawn = Controller->GetPawn())
    if (auto* Input = Pawn->FindComponentByClass<UEnhancedInputComponent>()) Stack.push_back(Input);
  // Must come before UpdateRotation, or look input added by the handlers would turn the view a
  // frame late.
  PlayerInput->ProcessInputStack(Stack, DeltaSeconds);
  UpdateRotation();
}

void UPlayerControlComponent::UpdateRotation() {
  FRotator Rotation = ControlRotation;
  Rotation.Yaw = FRotator::NormalizeAxis(Rotation.Yaw + RotationInput.Yaw);
  // Normalizing comes before the clamp, so a pitch held as 350 becomes -10 instead of jumping to
  // the upper limit. With the default limits, -87 plus an input of -5 gives -92 and stops at -89.
  Rotation.Pitch = std::clamp(FRotator::NormalizeAxis(Rotation.Pitch + RotationInput.Pitch),
                              double(PlayerCameraManager.ViewPitchMin), double(PlayerCameraManager.ViewPitchMax));
  Rotation.Roll = FRotator::NormalizeAxis(Rotation.Roll + RotationInput.Roll);
  RotationInput = FRotator::Zero();
  ControlRotation = Rotation;
  const auto* Controller = dynamic_cast<const AController*>(GetOwner());
  if (auto* Pawn = Controller ? dynamic_cast<ACharacter*>(Controller->GetPawn()) : nullptr) Pawn->FaceRotation(ControlRotation);
}
