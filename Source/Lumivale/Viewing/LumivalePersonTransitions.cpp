// The person's timed moves: to a point and rotation (with or without a shot's lens) and one
// turn around a centre; each ends through EndTransition, which reports it once.
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Scene/LumivaleShot.h"
#include "Viewing/LumivalePerson.h"
#include "Viewing/LumivaleRest.h"

namespace {

// The spherical interpolation along the shorter arc, normalised; a quaternion too short to
// give a direction becomes the identity.
FQuat Slerp(const FQuat& A, FQuat B, double Alpha) {
  double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  // B and -B are the same rotation. A negative product means the long way round, so B is flipped.
  if (Cos < 0) {
    B = {-B.X, -B.Y, -B.Z, -B.W};
    Cos = -Cos;
  }
  double WeightA = 1 - Alpha, WeightB = Alpha;
  // Near a product of 1 the sine approaches 0 and the division loses precision. From 0.9999 on, a
  // turn of about 1.6 degrees or less, plain linear weights are used.
  if (Cos < 0.9999) {
    const double Angle = std::acos(std::min(Cos, 1.0));
    const double Sin = std::sin(Angle);
    WeightA = std::sin((1 - Alpha) * Angle) / Sin;
    WeightB = std::sin(Alpha * Angle) / Sin;
  }
  const FQuat Q{A.X * WeightA + B.X * WeightB, A.Y * WeightA + B.Y * WeightB, A.Z * WeightA + B.Z * WeightB,
                A.W * WeightA + B.W * WeightB};
  const double Squared = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  return Squared < 1e-8 ? FQuat::Identity() : Q.GetNormalized();
}

}  // namespace

void ALumivalePerson::FlyTo(const FVector& Eye, const FRotator& Rotation, float Seconds,
                            const std::optional<FCameraSettings>& Settings, const FLumivaleLookTarget& Look) {
  if (Mode != ELumivaleMoveMode::Fly) {
    SetModeBasics(ELumivaleMoveMode::Fly);
    ApplySpeeds();
  }
  GetCharacterMovement()->StopMovementImmediately();
  if (Settings) {
    Lens.StartLensBlend(*Settings, Look, false, FLumivaleLens::ViewportAspect());
    Lens.bHolding = true;
  } else {
    // Without settings of its own this move will not drive the lens, so a blend left part way by
    // an earlier move is finished on its own timer.
    Lens.ContinueAsTimedBlend();
  }
  bCarriesLens = Settings.has_value();
  UPlayerControlComponent* Control = GetPlayerControl();
  if (Seconds > 0 && Control) {
    StartEye = GetEyeLocation();
    StartRotation = Control->GetControlRotation().Quaternion();
    EndEye = Eye;
    EndRotation = Rotation.Quaternion();
    Elapsed = 0;
    Duration = Seconds;
    bOrbit = false;
    // A move that replaces a running one starts from the current eye and sends no TransitionEnded
    // for the old one. The busy flag is already set then and is not raised again.
    if (!bTransitionRunning) {
      bTransitionRunning = true;
      FLumivaleRest::SetBusy(ELumivaleBusy::Transition, true);
    }
    return;
  }
  // With no time or no controller the person jumps to the end and the move is reported as
  // completed before FlyTo returns.
  MoveEyeTo(Eye);
  SetControlRotationIfAny(Rotation);
  if (Settings) Lens.BlendAlpha = 1.0f;
  EndTransition(true);
}

void ALumivalePerson::OrbitAround(const FVector& Centre, float Seconds) {
  UPlayerControlComponent* Control = GetPlayerControl();
  if (!Control || !(Seconds > 0)) {
    EndTransition(true);
    return;
  }
  // FlyTo is given the present view as its goal, just to set up the start pose and the clock. It
  // clears bOrbit, so the orbit fields have to be set after it.
  FlyTo(GetEyeLocation(), Control->GetControlRotation(), Seconds, std::nullopt);
  bOrbit = true;
  OrbitCentre = Centre;
  OrbitLook = Lens.CurrentLook;
}

void ALumivalePerson::EndPlay(EEndPlayReason Reason) {
  if (bTransitionRunning) {
    bTransitionRunning = false;
    FLumivaleRest::SetBusy(ELumivaleBusy::Transition, false);
  }
  ACharacter::EndPlay(Reason);
}

void ALumivalePerson::CancelTransition() {
  if (bTransitionRunning) EndTransition(false);
}

void ALumivalePerson::Interrupt() {
  if (bTransitionRunning) EndTransition(false);
  // Runs even when no transition does, so the first input also releases a shot's lens that is
  // being held. If EndTransition has already started the return, this call changes nothing.
  Lens.ReturnToSceneLens(FLumivaleLens::ViewportAspect());
}

void ALumivalePerson::StepTransition(float DeltaSeconds) {
  Elapsed += DeltaSeconds;
  const float T = Duration > 0 ? Elapsed / Duration : 1.0f;
  const float Alpha = Smoothstep(T);
  if (bCarriesLens) Lens.BlendAlpha = Alpha;
  if (bOrbit) {
    FLumivaleShot Shot;
    Shot.Position = StartEye;
    Shot.Rotation = StartRotation.Rotator();
    Shot.Target = OrbitLook.Point;
    Shot.bHasTarget = OrbitLook.bHasTarget;
    // Each step turns the stored start pose, not the last one, so rounding does not build up.
    // Halfway through the time, Alpha is 0.5.
    const FLumivaleShot Turned = RotateShotAround(OrbitCentre, Shot, Alpha);
    MoveEyeTo(Turned.Position);
    if (Turned.bHasTarget) Lens.CurrentLook = {Turned.Target, true};
    SetControlRotationIfAny(Turned.Rotation);
  } else {
    MoveEyeTo(StartEye + (EndEye - StartEye) * double(Alpha));
    SetControlRotationIfAny(Slerp(StartRotation, EndRotation, Alpha).Rotator());
  }
  if (T >= 1.0f) EndTransition(true);
}

void ALumivalePerson::EndTransition(bool bCompleted) {
  if (bTransitionRunning) {
    bTransitionRunning = false;
    FLumivaleRest::SetBusy(ELumivaleBusy::Transition, false);
  }
  if (bCarriesLens) {
    bCarriesLens = false;
    if (bCompleted) Lens.BlendAlpha = 1.0f;
    else Lens.ReturnToSceneLens(FLumivaleLens::ViewportAspect());
  }
  // Sent last, when the running and lens flags are already cleared, so a listener can start the
  // next FlyTo without having its state overwritten here.
  TransitionEnded.Broadcast(bCompleted);
}

void ALumivalePerson::SetSceneLens(const FCameraSettings& Settings, bool bImmediately) {
  // Cuts a running transition off from the lens; otherwise its next StepTransition would pull
  // BlendAlpha back below 1. HoldLens does the same.
  if (bImmediately) bCarriesLens = false;
  Lens.SetSceneLens(Settings, bImmediately, FLumivaleLens::ViewportAspect());
}

void ALumivalePerson::HoldLens(const FCameraSettings& Settings, const FLumivaleLookTarget& Look) {
  bCarriesLens = false;
  Lens.HoldLens(Settings, Look);
}
