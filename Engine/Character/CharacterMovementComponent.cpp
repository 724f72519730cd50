/*
 * Moves a capsule by walking, falling or flying. TickComponent turns the collected input into an
 * acceleration, cuts the frame into short steps and runs the function of the current mode for
 * each. Walking and flying get their speed from CalcVelocity and move through MoveAndSlide, while
 * falling integrates gravity itself. Walking then settles on the floor with SnapToFloor or starts
 * to fall, and falling returns to walking on landing. The functions share Velocity, Acceleration
 * and the component's location, which Sweep changes directly, so their order within a step
 * matters.
 */
#include "Character/CharacterMovementComponent.h"

#include <algorithm>
#include <cmath>

#include "Physics/CapsuleComponent.h"
#include "Physics/PhysicsScene.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {

// A walking capsule hovers this far above its floor, so sweeps along the floor start clear.
constexpr double FloorGapCm = 0.15;
// How far below the step height the floor search still finds a floor.
constexpr double FloorProbeExtraCm = 2.4;
// Below this speed a braking character stops.
constexpr double BrakeToStopSpeed = 10.0;
// Braking is integrated in steps no longer than this, so it does not depend on the frame time.
constexpr double BrakingSubStepSeconds = 1.0 / 33.0;

FVector Horizontal(const FVector& V) { return {V.X, V.Y, 0}; }

}  // namespace

// Custom modes alone keep a sub-mode number. Entering walking drops the vertical speed, so a
// landing does not carry the fall into the walk.
void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMode, uint8_t NewCustomMode) {
  MovementMode = NewMode;
  CustomMovementMode = NewMode == EMovementMode::MOVE_Custom ? NewCustomMode : 0;
  if (NewMode == EMovementMode::MOVE_Walking) Velocity.Z = 0;
}

float UCharacterMovementComponent::GetMaxSpeed() const {
  switch (MovementMode) {
    case EMovementMode::MOVE_Walking:
    case EMovementMode::MOVE_Falling: return MaxWalkSpeed;
    case EMovementMode::MOVE_Flying: return MaxFlySpeed;
    default: return 0.0f;
  }
}

float UCharacterMovementComponent::GetGravityZ() const {
  const UWorld* World = GetWorld();
  return float((World ? FPhysicsScene::Get(*World).GetGravityZ() : FPhysicsScene::DefaultGravityZ) * GravityScale);
}

void UCharacterMovementComponent::AddInputVector(const FVector& WorldVector) {
  // One NaN or infinity would spoil the whole sum, so such a vector is dropped.
  if (WorldVector.IsFinite()) PendingInput += WorldVector;
}

// Sweep uses the component and the world without checking them; the mode functions ask here before
// they sweep.
bool UCharacterMovementComponent::CollisionOn() const {
  return UpdatedComponent && UpdatedComponent->IsCollisionEnabled() && GetWorld();
}

FCollisionQueryParams UCharacterMovementComponent::QueryParams(const char* Tag) const {
  return FCollisionQueryParams(Tag, true, GetOwner());
}

// Really moves the component, although it is const: to the end of Delta when the way is free, else
// to the hit location. Returns whether something was hit.
bool UCharacterMovementComponent::Sweep(const FVector& Delta, FHitResult& Hit) const {
  const FVector Start = UpdatedComponent->GetComponentLocation();
  const bool bHit = FPhysicsScene::Get(*GetWorld()).SweepSingleByChannel(
      Hit, Start, Start + Delta, ECollisionChannel::Pawn, UpdatedComponent->GetCollisionShape(), QueryParams("CharacterMove"));
  UpdatedComponent->SetWorldLocation(bHit ? Hit.Location : Start + Delta);
  return bHit;
}

void UCharacterMovementComponent::TickComponent(float DeltaSeconds) {
  FVector Input = PendingInput;
  // Cleared before the checks below, so input does not pile up over frames that are skipped.
  PendingInput = FVector::Zero();
  if (!UpdatedComponent || !(DeltaSeconds > 0) || !std::isfinite(DeltaSeconds)) return;
  // Input (1, 1) becomes about (0.71, 0.71), so diagonals are not faster; shorter input stays as
  // it is and gives a gentler push.
  if (Input.SizeSquared() > 1) Input = Input.GetSafeNormal();
  Acceleration = Input * MaxAcceleration;

  // The lower bound keeps the loop advancing when the setting is 0 or negative.
  const double MaxStep = std::max(MaxSimulationTimeStep, 0.001f);
  double Remaining = DeltaSeconds;
  // At most 64 steps; frame time beyond them is dropped. The mode is read anew for each step, so a
  // landing can go on as walking within the same frame.
  for (int Iteration = 0; Remaining > 1e-6 && Iteration < 64; ++Iteration) {
    const float Step = float(std::min(Remaining, MaxStep));
    Remaining -= Step;
    switch (MovementMode) {
      case EMovementMode::MOVE_Walking: PhysWalking(Step); break;
      case EMovementMode::MOVE_Falling: PhysFalling(Step); break;
      case EMovementMode::MOVE_Flying: PhysFlying(Step); break;
      default: return;
    }
  }
}

// Slows down by friction, proportional to the speed, plus a constant deceleration. With friction
// 8, deceleration 2000 and speed 600, one step of 1/33 s takes off (4800 + 2000) / 33, about 206.
void UCharacterMovementComponent::ApplyBraking(float DeltaSeconds, float Friction, float BrakingDeceleration) {
  if (Velocity.IsNearlyZero() || DeltaSeconds <= 0) return;
  const FVector Original = Velocity;
  double Remaining = DeltaSeconds;
  while (Remaining > 1e-6) {
    const double Step = std::min(Remaining, BrakingSubStepSeconds);
    Remaining -= Step;
    const FVector Against = Velocity * -double(Friction) - Velocity.GetSafeNormal() * double(BrakingDeceleration);
    Velocity += Against * Step;
    // A velocity that no longer points the original way has been braked past zero, so the
    // character stops instead of moving backwards.
    if (Velocity.Dot(Original) <= 0) {
      Velocity = FVector::Zero();
      return;
    }
  }
  if (Velocity.SizeSquared() < BrakeToStopSpeed * BrakeToStopSpeed) Velocity = FVector::Zero();
}

// Brakes without input or above the top speed, else turns the velocity towards the input; the
// acceleration is added last. Acceleration must be set before the call.
void UCharacterMovementComponent::CalcVelocity(float DeltaSeconds, float Friction, float BrakingDeceleration) {
  const double MaxSpeed = std::max(GetMaxSpeed(), 0.0f);
  const bool bNoInput = Acceleration.IsNearlyZero();
  // The small margin keeps rounding errors at the top speed from counting as too fast.
  const bool bOverMax = Velocity.SizeSquared() > MaxSpeed * MaxSpeed * 1.0001;
  if (bNoInput || bOverMax) {
    const FVector Before = Velocity;
    ApplyBraking(DeltaSeconds, Friction * BrakingFrictionFactor, BrakingDeceleration);
    // Braking from above the top speed while still pushing ends at the top speed, not below.
    if (bOverMax && !bNoInput && Velocity.SizeSquared() < MaxSpeed * MaxSpeed && Acceleration.Dot(Before) > 0)
      Velocity = Before.GetSafeNormal() * MaxSpeed;
  } else {
    // Friction turns the velocity towards the input direction.
    const FVector Direction = Acceleration.GetSafeNormal();
    // At speed 600 along X with input along Y and a factor of 0.1, the velocity becomes (540, 60).
    // The factor stops at 1, where the turn is complete.
    Velocity = Velocity - (Velocity - Direction * Velocity.Size()) * std::min(double(DeltaSeconds) * Friction, 1.0);
  }
  if (!bNoInput) {
    // Above the top speed the current speed is the limit: input may steer but not add speed, and
    // slowing down is left to the braking.
    const double Limit = Velocity.SizeSquared() > MaxSpeed * MaxSpeed ? Velocity.Size() : MaxSpeed;
    Velocity += Acceleration * double(DeltaSeconds);
    if (Velocity.SizeSquared() > Limit * Limit) Velocity = Velocity.GetSafeNormal() * Limit;
  }
}

// OutFloorZ is written only when a floor is found.
bool UCharacterMovementComponent::FindFloor(double& OutFloorZ) const {
  if (!UpdatedComponent || !GetWorld()) return false;
  FPhysicsScene& Physics = FPhysicsScene::Get(*GetWorld());
  const FVector Center = UpdatedComponent->GetComponentLocation();
  const double Feet = Center.Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
  const double Ring = UpdatedComponent->GetScaledCapsuleRadius() * 0.9;
  // A flat base: the highest walkable surface under the centre and a ring of the footprint,
  // so a capsule stands on stair treads narrower than itself instead of sliding off their edges.
  bool bFound = false;
  for (int Point = 0; Point < 9; ++Point) {
    // Points 0 to 7 lie 45 degrees apart on the ring, and point 8 is the centre.
    const double A = Point * PiValue / 4;
    const FVector At = Point == 8 ? Center : Center + FVector(std::cos(A) * Ring, std::sin(A) * Ring, 0);
    FHitResult Hit;
    // Starts 1 cm above the feet, so a floor slightly higher than the feet is found too.
    const FVector Start(At.X, At.Y, Feet + 1.0), End(At.X, At.Y, Feet - (MaxStepHeight + FloorProbeExtraCm));
    if (!Physics.LineTraceSingleByChannel(Hit, Start, End, ECollisionChannel::Pawn, QueryParams("CharacterFloor"))) continue;
    // Too steep to stand on; other points may still find a floor.
    if (Hit.ImpactNormal.Z < WalkableFloorZ) continue;
    if (!bFound || Hit.ImpactPoint.Z > OutFloorZ) OutFloorZ = Hit.ImpactPoint.Z;
    bFound = true;
  }
  return bFound;
}

// Brings the feet to FloorGapCm above the floor, up or down: feet at 5 over a floor at 0 move by
// -4.85. True means that a floor was found, even if the sweep was stopped on its way.
bool UCharacterMovementComponent::SnapToFloor() {
  double FloorZ = 0;
  if (!FindFloor(FloorZ)) return false;
  const double Feet = UpdatedComponent->GetComponentLocation().Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
  const double Change = FloorZ + FloorGapCm - Feet;
  if (std::abs(Change) < 0.001) return true;
  FHitResult Hit;
  Sweep({0, 0, Change}, Hit);
  return true;
}

// Tries to climb an obstacle by sweeping up, forward and down again. On failure the capsule is
// back at its start, which MoveAndSlide needs because it then slides along the wall from there.
bool UCharacterMovementComponent::StepUp(const FVector& Delta) {
  const FVector Start = UpdatedComponent->GetComponentLocation();
  const double Feet = Start.Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
  auto Fail = [&] {
    UpdatedComponent->SetWorldLocation(Start);
    return false;
  };
  FHitResult Hit;
  Sweep({0, 0, MaxStepHeight + FloorGapCm}, Hit);
  // A ceiling may have allowed less than the full step height.
  const double Raised = UpdatedComponent->GetComponentLocation().Z - Start.Z;
  if (Raised <= FloorGapCm) return Fail();
  const bool bForwardBlocked = Sweep(Horizontal(Delta), Hit);
  // A partly blocked move forward is accepted; one with no progress is not.
  if (bForwardBlocked && (Hit.Time <= 0 || Hit.bStartPenetrating)) return Fail();
  // Goes down by the height gained and then as far below the old feet as the floor search reaches.
  // Hitting nothing means there is nothing to stand on.
  if (!Sweep({0, 0, -(Raised + MaxStepHeight + FloorProbeExtraCm)}, Hit) || Hit.bStartPenetrating) return Fail();
  // The rounded bottom may rest on a tread's edge; what counts is the floor under the flat base.
  double FloorZ = 0;
  if (!FindFloor(FloorZ) || FloorZ - Feet > MaxStepHeight + FloorGapCm) return Fail();
  const double NewFeet = UpdatedComponent->GetComponentLocation().Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
  // The capsule itself may rest higher than the floor found, so its feet must keep the step limit
  // as well.
  if (NewFeet - Feet > MaxStepHeight + FloorGapCm) return Fail();
  return true;
}

// Spends Delta in up to four sweeps, bending what is left along each surface hit. What remains
// after the fourth is dropped.
void UCharacterMovementComponent::MoveAndSlide(const FVector& Delta, bool bWalking) {
  FVector Left = Delta;
  bool bResolvedOverlap = false;
  for (int Iteration = 0; Iteration < 4 && !Left.IsNearlyZero(1e-6); ++Iteration) {
    FHitResult Hit;
    if (!Sweep(Left, Hit)) return;
    if (Hit.bStartPenetrating) {
      // Stuck in geometry (placed there from outside): step out once, then go on.
      FVector Spot = UpdatedComponent->GetComponentLocation();
      if (bResolvedOverlap || !FPhysicsScene::Get(*GetWorld()).FindTeleportSpot(GetOwner(), Spot, UpdatedComponent->GetCollisionShape()))
        return;
      UpdatedComponent->SetWorldLocation(Spot);
      bResolvedOverlap = true;
      continue;
    }
    // Hit.Time is the fraction already covered: at 0.3, a move of 10 has 7 left.
    Left = Left * (1 - Hit.Time);
    if (bWalking) {
      const double Feet = UpdatedComponent->GetComponentLocation().Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
      if (Hit.Normal.Z >= WalkableFloorZ) {
        // A ramp or a low edge: go on along it, keeping the horizontal direction.
        const FVector N = Hit.Normal;
        // Picks Z so that the move lies in the slope's plane. With normal (-0.6, 0, 0.8) and a
        // move of 8 along X, Z is 4.8 / 0.8 = 6.
        Left = {Left.X, Left.Y, -(N.X * Left.X + N.Y * Left.Y) / N.Z};
        continue;
      }
      // A successful step has already used up the remaining move.
      if (Hit.ImpactPoint.Z - Feet <= MaxStepHeight && StepUp(Left)) return;
      // A wall: slide along it, level.
      const FVector Wall = Horizontal(Hit.Normal).GetSafeNormal();
      // A straight vertical normal, such as a flat ceiling's, gives no wall direction to slide
      // along.
      if (Wall.IsNearlyZero()) return;
      // Takes out the part into the wall: a move of (3, 4) against a wall facing -X goes on as (0,
      // 4).
      Left = Horizontal(Left - Wall * Left.Dot(Wall));
    } else {
      Left = Left - Hit.Normal * Left.Dot(Hit.Normal);
    }
  }
}

void UCharacterMovementComponent::PhysWalking(float DeltaSeconds) {
  Acceleration.Z = 0;
  Velocity.Z = 0;
  CalcVelocity(DeltaSeconds, GroundFriction, BrakingDecelerationWalking);
  const FVector Old = UpdatedComponent->GetComponentLocation();
  const FVector Delta = Velocity * double(DeltaSeconds);
  if (!CollisionOn()) {
    UpdatedComponent->SetWorldLocation(Old + Delta);
    return;
  }
  MoveAndSlide(Delta, true);
  // Done after each move so that the capsule follows steps and slopes downwards instead of leaving
  // them.
  if (!SnapToFloor()) {
    if (!bCanWalkOffLedges) {
      // No floor at the new place, so the whole move is undone and the character stops at the
      // ledge.
      UpdatedComponent->SetWorldLocation(Old);
      Velocity = FVector::Zero();
      return;
    }
    // The fall begins with the next step. The velocity set below is horizontal, so it starts
    // without vertical speed.
    SetMovementMode(EMovementMode::MOVE_Falling);
  }
  // What was really moved: a wall takes away the speed into it.
  Velocity = Horizontal(UpdatedComponent->GetComponentLocation() - Old) / double(DeltaSeconds);
}

void UCharacterMovementComponent::PhysFalling(float DeltaSeconds) {
  const FVector Before = Velocity;
  // Steering in the air is horizontal; gravity alone changes the vertical speed before collisions.
  const FVector Air = Horizontal(Acceleration) * AirControl;
  FVector Flat = Horizontal(Velocity) + Air * double(DeltaSeconds);
  // Steering cannot raise the speed past the walking speed, but a faster jump or launch keeps what
  // it had.
  if (Flat.SizeSquared() > double(MaxWalkSpeed) * MaxWalkSpeed && !Air.IsNearlyZero())
    Flat = Flat.GetSafeNormal() * std::max(double(MaxWalkSpeed), Horizontal(Before).Size());
  Velocity = {Flat.X, Flat.Y, Velocity.Z + double(GetGravityZ()) * DeltaSeconds};
  // The mean of the old and new velocity is exact for constant acceleration: from rest, gravity
  // -980 over 0.1 s gives -98 and a drop of 4.9.
  const FVector Delta = (Before + Velocity) * (0.5 * DeltaSeconds);
  if (!CollisionOn()) {
    UpdatedComponent->SetWorldLocation(UpdatedComponent->GetComponentLocation() + Delta);
    return;
  }
  FVector Left = Delta;
  for (int Iteration = 0; Iteration < 3 && !Left.IsNearlyZero(1e-6); ++Iteration) {
    FHitResult Hit;
    if (!Sweep(Left, Hit)) break;
    if (Hit.Normal.Z >= WalkableFloorZ) break;  // landed; the floor check below takes it
    Left = Left * (1 - Hit.Time);
    Left = Left - Hit.Normal * Left.Dot(Hit.Normal);
    // Removes just the part going into the surface. Rising at 300 into a flat ceiling leaves a
    // vertical speed of 0, while speed away from the surface stays.
    Velocity = Velocity - Hit.Normal * std::min(Velocity.Dot(Hit.Normal), 0.0);
  }
  // Still rising, so a floor close below must not catch a jump that has just begun.
  if (Velocity.Z > 0) return;
  double FloorZ = 0;
  const double Feet = UpdatedComponent->GetComponentLocation().Z - UpdatedComponent->GetScaledCapsuleHalfHeight();
  // Lands with the feet up to 0.65 cm above the floor; SnapToFloor then sets the usual gap.
  if (FindFloor(FloorZ) && Feet - FloorZ <= FloorGapCm + 0.5) {
    SetMovementMode(EMovementMode::MOVE_Walking);
    SnapToFloor();
  }
}

// Like walking, but with vertical speed kept and no floor search or stepping up.
void UCharacterMovementComponent::PhysFlying(float DeltaSeconds) {
  CalcVelocity(DeltaSeconds, FlyingFriction, BrakingDecelerationFlying);
  const FVector Old = UpdatedComponent->GetComponentLocation();
  const FVector Delta = Velocity * double(DeltaSeconds);
  if (!CollisionOn()) {
    UpdatedComponent->SetWorldLocation(Old + Delta);
    return;
  }
  MoveAndSlide(Delta, false);
  // Taken from the distance really moved, so speed into an obstacle does not build up.
  Velocity = (UpdatedComponent->GetComponentLocation() - Old) / double(DeltaSeconds);
}
