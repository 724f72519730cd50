/*
 * Moves the viewer's character through a scene, either walking at eye height or flying freely.
 * Setting a mode resets movement, collision and speeds; the placing methods then put the character
 * somewhere and store that spot for respawning. Each tick advances a running transition and the
 * lens, and after that, in walk mode, follows the floor, applies the bounds and catches a fall out
 * of the scene. Walking with solid walls uses the engine's walking movement, whereas walking
 * without them uses flying movement with the height set here. While flying, a timer adapts the
 * speed to what lies ahead.
 */
#include "Viewing/LumivalePerson.h"

#include <algorithm>
#include <cmath>

#include "Character/PlayerControlComponent.h"
#include "Core/Class.h"
#include "Physics/PhysicsScene.h"
#include "Scene/LumivaleShot.h"
#include "World/Controller.h"
#include "World/World.h"

namespace {

const FClassRegistrar<ALumivalePerson, ACharacter> PersonClass("LumivalePerson", "/Script/Lumivale");

constexpr float WalkingAcceleration = 2048.0f;
constexpr double ProbeSeconds = 0.1;
// The probe looks this many scene speeds ahead, and never slows below this share of it.
constexpr double ProbeReachInSpeeds = 8.0;
constexpr double SlowestPaceShare = 0.05;

}  // namespace

ALumivalePerson::ALumivalePerson() {
  bCanEverTick = true;
  bUseControllerRotationPitch = false;
  bUseControllerRotationYaw = true;
  bUseControllerRotationRoll = false;
  UCharacterMovementComponent* Movement = GetCharacterMovement();
  Movement->bCanWalkOffLedges = true;
  Movement->MaxAcceleration = WalkingAcceleration;
  Movement->BrakingDecelerationWalking = 2048.0f;
  Movement->BrakingDecelerationFlying = 4096.0f;
  // The derived values of the built-in walk settings hold from the start.
  ApplyWalkSettings(FLumivaleWalkSettings());
}

void ALumivalePerson::BeginPlay() {
  ACharacter::BeginPlay();
  SetMode(ELumivaleMoveMode::Walk);
}

double ALumivalePerson::ScaledHalfHeight() const { return GetCapsuleComponent()->GetScaledCapsuleHalfHeight(); }

float ALumivalePerson::GetCapsuleRadius() const {
  const UCapsuleComponent* Capsule = GetCapsuleComponent();
  return Capsule ? Capsule->GetScaledCapsuleRadius() : 0.0f;
}

void ALumivalePerson::SetControlRotationIfAny(const FRotator& Rotation) {
  if (UPlayerControlComponent* Control = GetPlayerControl()) Control->SetControlRotation(Rotation);
}

// The actor's location is the capsule's centre, so the eye's offset from it is taken off.
void ALumivalePerson::MoveEyeTo(const FVector& Eye) { SetActorLocation(Eye - FVector(0, 0, BaseEyeHeight)); }

void ALumivalePerson::ApplySpeeds() {
  UCharacterMovementComponent* Movement = GetCharacterMovement();
  // Settings are in millimetres and movement in centimetres: 1400 mm/s becomes 140.
  Movement->MaxWalkSpeed = float(WalkSettings.WalkPaceMmPerSecond * 0.1);
  if (Mode == ELumivaleMoveMode::Walk) {
    // Walking without solid walls moves in the flying mode, so the flying limits carry the
    // walking values.
    Movement->BrakingDecelerationFlying = Movement->BrakingDecelerationWalking;
    Movement->MaxFlySpeed = Movement->MaxWalkSpeed;
    Movement->MaxAcceleration = WalkingAcceleration;
  } else if (FlySpeed > 0) {
    Movement->MaxFlySpeed = FlySpeed * Pace;
    // Both limits scale with the top speed, so speeding up takes about a quarter of a second and
    // braking about half of that in small and large scenes alike.
    Movement->MaxAcceleration = 4 * Movement->MaxFlySpeed;
    Movement->BrakingDecelerationFlying = 8 * Movement->MaxFlySpeed;
  }
}

void ALumivalePerson::ApplyWalkSettings(const FLumivaleWalkSettings& Settings) {
  WalkSettings = Settings;
  // Measured from the capsule's centre: an eye at 160 cm with a half height of 88 gives 72.
  BaseEyeHeight = float(EyeHeightCm() - ScaledHalfHeight());
  GetCharacterMovement()->MaxStepHeight = float(WalkSettings.StepHeightMm * 0.1);
  ApplySpeeds();
  // Entering the mode again applies a changed wall setting to collision and movement. The
  // constructor also calls this method, when play has not begun and there is nothing to place yet.
  if (HasActorBegunPlay()) SetMode(Mode);
}

// The part both modes share. It leaves the movement in flying; SetMode switches to walking once
// the character stands on the floor.
void ALumivalePerson::SetModeBasics(ELumivaleMoveMode NewMode) {
  Mode = NewMode;
  UCharacterMovementComponent* Movement = GetCharacterMovement();
  Movement->SetMovementMode(EMovementMode::MOVE_Flying, 0);
  GetCapsuleComponent()->SetCollisionEnabled(IsSolidWalking() ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
  Movement->StopMovementImmediately();
  FallSpeed = 0;
  if (Mode == ELumivaleMoveMode::Fly && GetWorld()) {
    TWeakObjectPtr<ALumivalePerson> Weak(this);
    // Repeats every 0.1 s until SetMode clears it for walking. The weak pointer turns a late call
    // into a no-op once the character is gone.
    GetWorld()->GetTimerManager().SetTimer(ProbeTimer, this, [Weak] {
      if (ALumivalePerson* Person = Weak.Get()) Person->ProbeFlySpeed();
    }, ProbeSeconds, true, ProbeSeconds);
  }
}

void ALumivalePerson::SetMode(ELumivaleMoveMode NewMode) {
  SetModeBasics(NewMode);
  if (Mode == ELumivaleMoveMode::Walk) {
    const FVector Root = GetActorLocation();
    // The control rotation is preferred because it carries the pitch, which PlaceAt keeps off the
    // actor itself.
    const FRotator Rotation = GetPlayerControl() ? GetControlRotation() : GetActorRotation();
    PlaceAt(Root, FindFloor(Root), Rotation);
    if (IsSolidWalking()) GetCharacterMovement()->SetMovementMode(EMovementMode::MOVE_Walking);
    if (GetWorld()) GetWorld()->GetTimerManager().ClearTimer(ProbeTimer);
  }
  // Comes last because the limits depend on the new mode.
  ApplySpeeds();
}

void ALumivalePerson::ToggleMode() {
  // A transition moves the character itself, so it is ended before the mode changes.
  if (bTransitionRunning) EndTransition(false);
  Lens.ReturnToSceneLens(FLumivaleLens::ViewportAspect());
  SetMode(Mode == ELumivaleMoveMode::Walk ? ELumivaleMoveMode::Fly : ELumivaleMoveMode::Walk);
  ModeChanged.Broadcast(uint8_t(Mode));
}

void ALumivalePerson::SetScene(const FVector& Centre, float Radius, float InFallbackFloor) {
  SceneCentre = Centre;
  SceneRadius = Radius;
  FallbackFloor = InFallbackFloor;
  // Flying covers one scene radius a second. A scene with practically no size falls back to half
  // the eye height: 1600 mm gives 80 cm/s.
  BaseFlySpeed = Radius > 0.0001f ? Radius : float(WalkSettings.EyeHeightMm * 0.05);
  FlySpeed = BaseFlySpeed;
  Pace = 1.0f;
  ApplySpeeds();
}

double ALumivalePerson::FindFloor(const FVector& Point) const {
  if (!GetWorld()) return FallbackFloor;
  // The trace ends 1 below the lowest of the scene's underside, the fallback floor and the point,
  // so it always runs downwards. Centre 100, radius 300, fallback 0 and a point at 50 give -201.
  // Surfaces above the point are not found.
  const double Lowest = std::min(std::min(SceneCentre.Z - SceneRadius, double(FallbackFloor)), Point.Z) - 1.0;
  FHitResult Hit;
  const FCollisionQueryParams Params("LumivaleFloor", true, this);
  if (FPhysicsScene::Get(*GetWorld()).LineTraceSingleByChannel(Hit, Point, {Point.X, Point.Y, Lowest}, ECollisionChannel::Visibility, Params))
    return Hit.ImpactPoint.Z;
  return FallbackFloor;
}

void ALumivalePerson::ProbeFlySpeed() {
  UPlayerControlComponent* Control = GetPlayerControl();
  // Written as a negated comparison so that a NaN speed is refused as well.
  if (!Control || !(BaseFlySpeed > 0) || !GetWorld()) return;
  FVector Eye;
  FRotator View;
  Control->GetPlayerViewPoint(Eye, View);
  const FVector End = Eye + View.Vector() * (ProbeReachInSpeeds * BaseFlySpeed);
  FHitResult Hit;
  // The speed equals the distance to the surface ahead, kept between 5% and 100% of the base. With
  // a base of 500, a hit at 200 gives 200, a hit at 10 gives 25, and a hit at 3000 or none gives
  // 500.
  float Speed = BaseFlySpeed;
  if (FPhysicsScene::Get(*GetWorld()).LineTraceSingleByChannel(Hit, Eye, End, ECollisionChannel::Visibility,
                                                              FCollisionQueryParams("LumivalePace", true, this)))
    Speed = float(std::max(std::min(Hit.Distance, double(BaseFlySpeed)), BaseFlySpeed * SlowestPaceShare));
  if (std::abs(Speed - FlySpeed) > 1e-8f) {
    FlySpeed = Speed;
    ApplySpeeds();
  }
}

void ALumivalePerson::PlaceAt(const FVector& Point, double Floor, const FRotator& Rotation) {
  FVector Location(Point.X, Point.Y, Floor + ScaledHalfHeight());
  if (WalkSettings.bSolidWalls && GetWorld()) {
    // Raised a little so that the capsule does not start out touching the floor when a free spot
    // is searched.
    Location.Z += 2;
    FPhysicsScene::Get(*GetWorld()).FindTeleportSpot(this, Location, GetCapsuleComponent()->GetCollisionShape());
  }
  // The actor takes only the yaw and so stays upright; the pitch goes to the control rotation.
  SetActorLocationAndRotation(Location, FRotator(0, Rotation.Yaw, 0));
  SetControlRotationIfAny(FRotator(Rotation.Pitch, Rotation.Yaw, 0));
  GetCharacterMovement()->StopMovementImmediately();
}

void ALumivalePerson::StoreRespawn() { RespawnTransform = GetRootComponent()->GetComponentTransform(); }

void ALumivalePerson::StandAt(const FVector& Point, const FRotator& Rotation) {
  const double Floor = FindFloor(Point);
  // Entering walk mode puts the character on the floor below its old position, so the real
  // placement has to follow it. The respawn spot is stored last, from the final transform.
  SetMode(ELumivaleMoveMode::Walk);
  PlaceAt(Point, Floor, Rotation);
  StoreRespawn();
}

void ALumivalePerson::StandInFront(float Yaw) {
  const double Eye = EyeHeightCm();
  // Stands outside the scene's sphere, looking along Yaw towards the centre. With radius 1000 and
  // eye 160 the distance is 1260; a centre 500 above the floor then needs a pitch of atan2(340,
  // 1260), about 15 degrees upwards.
  const double Distance = SceneRadius * 1.1 + Eye;
  const double YawRad = DegreesToRadians(Yaw);
  const FVector Point(SceneCentre.X - Distance * std::cos(YawRad), SceneCentre.Y - Distance * std::sin(YawRad),
                      SceneCentre.Z + SceneRadius + Eye);
  const double Floor = FindFloor(Point);
  const double Across = std::max(std::hypot(SceneCentre.X - Point.X, SceneCentre.Y - Point.Y), 0.0001);
  const double Pitch = RadiansToDegrees(std::atan2(SceneCentre.Z - (Floor + Eye), Across));
  SetMode(ELumivaleMoveMode::Walk);
  PlaceAt(Point, Floor, FRotator(Pitch, Yaw, 0));
  StoreRespawn();
}

void ALumivalePerson::ShowOverview(float FieldOfViewDegrees, float Aspect) {
  // Dividing by 360 instead of 180 passes half the field of view in radians: 90 degrees becomes
  // 0.785.
  const FLumivaleShot Shot =
      MakeCornerShot(SceneCentre, SceneRadius, float(FieldOfViewDegrees * PiValue / 360.0), Aspect, FCameraSettings());
  SetModeBasics(ELumivaleMoveMode::Fly);
  ApplySpeeds();
  MoveEyeTo(Shot.Position);
  SetControlRotationIfAny(Shot.Rotation);
  StoreRespawn();
}

void ALumivalePerson::SetBounds(const FLumivalePersonBounds& InBounds) {
  Bounds = InBounds;
  KeepInBounds();
}

void ALumivalePerson::Tick(float DeltaSeconds) {
  ACharacter::Tick(DeltaSeconds);
  // Remembered before the step, so the tick in which a transition ends does not also move the
  // character by the walking rules.
  const bool bWasRunning = bTransitionRunning;
  if (bTransitionRunning) StepTransition(DeltaSeconds);
  if (Lens.bReturning && !Lens.IsBlendDone()) Lens.AdvanceTimedBlend(DeltaSeconds);
  if (UPlayerControlComponent* Control = GetPlayerControl())
    Lens.ApplyFov(Control->PlayerCameraManager, Control->AspectRatioAxisConstraint, FLumivaleLens::ViewportAspect());
  if (bWasRunning || Mode == ELumivaleMoveMode::Fly) return;
  if (!WalkSettings.bSolidWalls) FollowFloor(DeltaSeconds);
  KeepInBounds();
  RespawnWhenFallenOut();
}

void ALumivalePerson::FollowFloor(float DeltaSeconds) {
  const double HalfHeight = ScaledHalfHeight();
  const double Step = WalkSettings.StepHeightMm * 0.1;
  const FVector Root = GetActorLocation();
  const double Feet = Root.Z - HalfHeight;
  // Tracing from one step above the feet finds ledges that can be climbed. With a step of 45 and
  // feet at 100, floors between 55 and 145 are taken at once; a floor at 20 starts a fall.
  const double Floor = FindFloor({Root.X, Root.Y, Feet + Step});
  double NewFeet;
  if (Floor >= Feet - Step) {
    FallSpeed = 0;
    NewFeet = Floor;
  } else {
    // Gravity is negative, so FallSpeed is too. At -980 and 0.1 s it becomes -98 and the feet drop
    // by 9.8, never below the floor.
    FallSpeed += float(FPhysicsScene::Get(*GetWorld()).GetGravityZ() * DeltaSeconds);
    NewFeet = std::max(Feet + double(FallSpeed) * DeltaSeconds, Floor);
    if (NewFeet <= Floor) FallSpeed = 0;
  }
  SetActorLocation({Root.X, Root.Y, NewFeet + HalfHeight});
  // The height was set here, so the movement component must not add its own vertical motion.
  GetCharacterMovement()->Velocity.Z = 0;
}

void ALumivalePerson::KeepInBounds() {
  if (!Bounds.bEnabled || Mode != ELumivaleMoveMode::Walk || bTransitionRunning) return;
  const FVector L = GetActorLocation();
  const double X = std::max(std::min(L.X, Bounds.Max.X), Bounds.Min.X);
  const double Y = std::max(std::min(L.Y, Bounds.Max.Y), Bounds.Min.Y);
  if (X == L.X && Y == L.Y) return;
  SetActorLocation({X, Y, L.Z});
  FVector& Velocity = GetCharacterMovement()->Velocity;
  // Only the axis that was held back loses its speed, so the character slides along the edge.
  if (X != L.X) Velocity.X = 0;
  if (Y != L.Y) Velocity.Y = 0;
}

void ALumivalePerson::RespawnWhenFallenOut() {
  // The limit lies well below anything to stand on: centre 0, radius 1000, fallback 0 and eye 160
  // give -3000. An ordinary drop within the scene does not reach it.
  const double Limit = std::min(SceneCentre.Z - SceneRadius, double(FallbackFloor)) - std::max(EyeHeightCm(), 2.0 * SceneRadius);
  if (GetActorLocation().Z >= Limit) return;
  SetActorTransform(RespawnTransform);
  GetCharacterMovement()->StopMovementImmediately();
  FallSpeed = 0;
}
